#pragma once
// `tivolan --importer-eleves FICHIER`: pupils from an ONDE extraction or from
// this program's own export of the register, without a window.

#include "actions.h"

namespace tivolan::app {

int runImportPupils(const ActionRequest &request, const ActionOutput &output);

} // namespace tivolan::app
