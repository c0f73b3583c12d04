#pragma once
// TFormMarkirovka_info_main lives with the workplace's notice.
#include "cashdesk/forms/markirovka_info.h"
