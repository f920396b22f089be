// Process-wide state set up at start-up.
#pragma once
#include <cstdint>

enum OperationState : int32_t { OP_IDLE = 0, OP_RUNNING = 1, OP_CANCEL_REQUESTED = 2 };

extern volatile OperationState operationState;
extern bool windowedSession;
extern char dateFormat[32]; // three "%02d" joined by the country's separator
extern int dateOrder;       // 0 month-day-year, 1 day-month-year, 2 year-month-day
extern int programArgc;
extern char** programArgv;
