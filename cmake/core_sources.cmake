# SPDX-License-Identifier: MIT
# The core's sources, the one list of them: the conversion and the seam to
# the host (QM_CORE_SOURCES), and what the Linux and Windows programs add
# for their command line of several names, the dry run and the diagnostics
# (QM_OPTIONS_SOURCES, built with QM_OPTIONS: the files of src/options/).
# Included by the top CMakeLists.txt and by fuzz/CMakeLists.txt, a project
# of its own; scripts/check-layers.sh reads both lists to check that what
# the DOS program and the page's module compile builds freestanding.
set(qm_src ${CMAKE_CURRENT_LIST_DIR}/../src)
set(QM_CORE_SOURCES
  ${qm_src}/textio/runtime_error.cpp
  ${qm_src}/textio/number.cpp
  ${qm_src}/textio/text_file.cpp
  ${qm_src}/state/file_system.cpp
  ${qm_src}/textio/messages.cpp
  ${qm_src}/driver/driver.cpp
  ${qm_src}/driver/help.cpp
  ${qm_src}/state/run_state.cpp
  ${qm_src}/state/split_path.cpp
  ${qm_src}/state/file_names.cpp
  ${qm_src}/state/run_files.cpp
  ${qm_src}/legacy/legacy_upgrade.cpp
  ${qm_src}/legacy/companion_files.cpp
  ${qm_src}/legacy/dollar_macros.cpp
  ${qm_src}/keyed/keyed_upgrade.cpp
  ${qm_src}/keyed/sections.cpp
  ${qm_src}/keyed/list_sections.cpp
  ${qm_src}/keyed/macros.cpp
  ${qm_src}/keyed/programs.cpp
  ${qm_src}/host/host.cpp
)
set(QM_OPTIONS_SOURCES
  ${qm_src}/options/command_line.cpp
  ${qm_src}/options/diagnostics.cpp
  ${qm_src}/options/run_end.cpp
  ${qm_src}/options/change_layer.cpp
)
unset(qm_src)
