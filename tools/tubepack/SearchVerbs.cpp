#include "Verbs.h"

namespace tubepack {

void AddSearchVerbs(TVerbTable&)
{
}

} // namespace tubepack
