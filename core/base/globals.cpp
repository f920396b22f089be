/*
 * Defines the shared process state with its start-up default values.
 */
#include "core/base/globals.h"

volatile OperationState operationState = OP_IDLE;
bool windowedSession = true;
char dateFormat[32] = "%02d-%02d-%02d";
int dateOrder = 0;
int programArgc = 0;
char** programArgv = nullptr;
