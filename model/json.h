// The whole document model in one include: strings, cells, arrays, objects, value handles,
// conversions, settings, paths and object mapping.
#pragma once

#include "model/json_array.h"
#include "model/json_base.h"
#include "model/json_config.h"
#include "model/json_convert.h"
#include "model/json_errors.h"
#include "model/json_helper.h"
#include "model/json_mapping.h"
#include "model/json_object.h"
#include "model/json_path.h"
#include "model/json_reader.h"
#include "model/json_streams.h"
#include "model/json_string.h"
#include "model/json_value.h"
#include "model/json_writer.h"
