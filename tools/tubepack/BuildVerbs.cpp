#include "Verbs.h"

namespace tubepack {

void AddBuildVerbs(TVerbTable&)
{
}

} // namespace tubepack
