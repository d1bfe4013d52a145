// The contract register of an imported period, made from what the two figure steps found.
#pragma once

#include <QHash>
#include <QString>

#include <vector>

#include "data/ContractRegister.h"

namespace import {

struct ActiveLostResult;
struct StatisticsResult;

// One row per contract of either step, ascending by contract: the loan statistics' amount,
// categories and error reasons, the tab 5 balance and rows; `names` by contract.
std::vector<data::RegisterRow> registerRows(const ActiveLostResult& activeLost, const StatisticsResult& stats,
                                            const QHash<qint64, QString>& names);

} // namespace import
