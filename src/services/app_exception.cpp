/*
 * Defines both exception hooks; calling either while empty throws std::bad_function_call.
 */
#include "services/app_exception.h"

std::function<void(QObject*, const std::exception&, const TMessageLayer&)> HandleAppException;
std::function<void(QObject*, const std::exception&)> AppExceptionHandler;
