#include "data/Session.h"

namespace data {

core::Progress& Session::progressOrNull()
{
    static core::NullProgress none;
    return progress ? *progress : none;
}

} // namespace data
