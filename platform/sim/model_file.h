// Drive models as JSON text (the format is described in README.md next to
// this file). A model may start from a preset and change some of its fields.
#pragma once

#include <cstddef>
#include <string>

#include "platform/sim/drive_model.h"

namespace qv::sim {

// The largest model file read: a model with thousands of zones fits.
inline constexpr std::size_t kMaxModelFileBytes = 1u << 20;

// Fills *model from `text`. On any error (syntax, unknown field, wrong type,
// a model that fails CheckDriveModel) returns false, leaves *model alone and
// describes the problem in *error.
bool ParseDriveModel(const std::string& text, DriveModel* model,
                     std::string* error);

// The same for the file at `path`, at most kMaxModelFileBytes long.
bool LoadDriveModel(const std::string& path, DriveModel* model,
                    std::string* error);

}  // namespace qv::sim
