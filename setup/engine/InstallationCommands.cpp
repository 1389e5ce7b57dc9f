#include "TCommandTable.h"
namespace ostrel {
void addInstallationCommands(TCommandTable&) {}
}
