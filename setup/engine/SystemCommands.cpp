#include "TCommandTable.h"
namespace ostrel {
void addSystemCommands(TCommandTable&) {}
}
