#pragma once
// The command-line conversion of an Access register (see actions.cpp).

#include "actions.h"

namespace tivolan::app {

int runConvertAccess(const ActionRequest &request, const ActionOutput &output);

} // namespace tivolan::app
