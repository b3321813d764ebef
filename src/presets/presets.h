#pragma once

// Everything the editor needs of the presets: records, the factory table, applying, capturing
// and matching, and the user preset files.

#include "presets/factory_presets.h"
#include "presets/preset.h"
#include "presets/preset_category.h"
#include "presets/preset_error.h"
#include "presets/preset_files.h"
#include "presets/preset_match.h"
