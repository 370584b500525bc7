#pragma once
// What a module of ours takes from the program that loads it (the executable,
// the batch converter, the module test host): these headers, and of them only
// what module_interface.list names. A host exports exactly that list, so a
// module that reaches for anything else of ours is refused at load
// (RTLD_NOW), and tests/house/module_interface_check.py holds the modules'
// undefined symbols to the list. A module that needs more adds it to both.

#include "core/font_faces.h"
#include "core/identity.h"
#include "core/image_registry.h"
#include "core/message_catalogue.h"
#include "engine/host/conversion_job.h"
#include "engine/host/drawing.h"
#include "engine/host/failure_reason.h"
#include "engine/host/format_table.h"
#include "engine/host/naming.h"
#include "engine/host/picture_limit.h"
#include "engine/host/run_rules.h"
#include "engine/host/work_pool.h"
#include "engine/host/worker.h"
#include "platform/clock_random.h"
#include "platform/files.h"
#include "platform/instance_guard.h"
#include "platform/modules.h"
#include "platform/regular_file.h"
#include "platform/tcp_client.h"
#include "settings/app_settings.h"
#include "settings/keywords.h"
#include "settings/settings_file.h"
