/*
 * Defines the one process-wide AppState, value-initialized to zeros and nulls.
 */
#include "app/run/app_state.h"

AppState g_app{};
