// SPDX-License-Identifier: MIT
// The section handlers. Each is entered with Line holding its section header
// and returns with Line holding the line after its section.
#pragma once

#include "keyed/program_table.h"
#include "state/run_state.h"
#include "state/stage_lines.h"

void HandleTools();
void HandleDirectories();
void HandleVideo();
void HandleMouse();
void HandleNames();
void HandleOutput();
void HandleFormats();
void HandleEnvironments();
void HandleEditor();
