#include "TCommandTable.h"
#include "TInterpreter.h"
namespace ostrel {
void runPluginCommand(TInterpreter& run, size_t command)
{
    throw TRuntimeError("Command not available in this setup engine: " + run.script().commandNames[command]);
}
}
