#include "Verbs.h"

namespace tubepack {

void AddViewVerbs(TVerbTable&)
{
}

} // namespace tubepack
