// Drive models as JSON text (the format is described in README.md next to
// this file). A model may start from a preset and change some of its fields.
#pragma once

#include <string>

#include "platform/sim/drive_model.h"

namespace qv::sim {

// Fills *model from `text`. On any error (syntax, unknown field, wrong type,
// a model that fails CheckDriveModel) returns false, leaves *model alone and
// describes the problem in *error.
bool ParseDriveModel(const std::string& text, DriveModel* model,
                     std::string* error);

// The same for the file at `path`.
bool LoadDriveModel(const std::string& path, DriveModel* model,
                    std::string* error);

}  // namespace qv::sim
