#include "data/DataModule.h"

namespace data {

DataModule::DataModule() = default;

// Members die in reverse order: the transactions (rolling back) before their databases detach.
DataModule::~DataModule() = default;

void DataModule::attachKsu(const fb::ConnectParams& p)
{
    ksu.attach(p);
    reporting().start();
}

void DataModule::attachTarvo(const fb::ConnectParams& p)
{
    tarvo.attach(p);
    loanAccounting().start();
}

fb::Transaction& DataModule::reporting()
{
    if (scope_)
        return *scope_;
    if (snapshot_)
        return *snapshot_;
    reattachLost();
    if (!tr1_)
        tr1_ = std::make_unique<fb::Transaction>(ksu, fb::Isolation::ReadCommitted);
    return *tr1_;
}

fb::Transaction& DataModule::loanAccounting()
{
    if (!tr2_)
        tr2_ = std::make_unique<fb::Transaction>(tarvo, fb::Isolation::ReadCommitted);
    return *tr2_;
}

void DataModule::commitReporting()
{
    if (scope_ || snapshot_)
        return;
    reporting().commitRetaining();
}

void DataModule::reconnectTarvo()
{
    const fb::ConnectParams p = tarvo.params();
    tarvo.detach();
    tarvo.attach(p);
    loanAccounting().start();
}

void DataModule::disconnectAll()
{
    tarvo.detach();
    ksu.detach();
}

} // namespace data

namespace data {

void DataModule::abandonWork()
{
    for (fb::Database* db : {&ksu, &tarvo}) {
        const QString host = db->params().host;
        if (host.isEmpty())
            db->cancelRunningCall();
        else
            fb::abandonServer(host);
    }
}

void DataModule::reattachLost()
{
    if (scope_ || snapshot_)
        return;
    if (ksu.isLost())
        ksuLost_ = true;
    if (!ksuLost_)
        return;
    // Until an attach works, every use tries again (the server may be back by then).
    const fb::ConnectParams p = ksu.params();
    ksu.attach(p);
    ksuLost_ = false;
    if (!tr1_)
        tr1_ = std::make_unique<fb::Transaction>(ksu, fb::Isolation::ReadCommitted);
    tr1_->start();
}

} // namespace data
