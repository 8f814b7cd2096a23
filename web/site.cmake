# SPDX-License-Identifier: MIT
# Lays out the site in SITE from the sources in SOURCE, the module MODULE
# and the sample files in SAMPLES. A page opened from file:// can fetch
# nothing, and Chromium runs no module script there, so:
#   qm_upgrd.wasm.js   the module's bytes in base64, for qm_upgrd.js to import
#   qm_upgrd.page.js   the page's one classic script: the samples in base64,
#                      the function workerMain that the page runs as its
#                      worker (those bytes, the body of qm_upgrd.js without
#                      its import and export words, and worker.js), and
#                      page.js, in one function
#   sw.js              the service worker, its cache named after the hash
#                      of the site's other files
# qm_upgrd.js and qm_upgrd.wasm.js are the ES module for other pages and Node.
file(MAKE_DIRECTORY ${SITE})
foreach(name IN ITEMS index.html style.css qm_upgrd.js manifest.webmanifest icon.svg)
  configure_file(${SOURCE}/${name} ${SITE}/${name} COPYONLY)
endforeach()
configure_file(${MODULE} ${SITE}/qm_upgrd.wasm COPYONLY)

execute_process(COMMAND base64 -w0 ${MODULE} OUTPUT_VARIABLE base64 COMMAND_ERROR_IS_FATAL ANY)
set(bytes "const wasmBase64 =\n  '${base64}';\n")
file(WRITE ${SITE}/qm_upgrd.wasm.js
  "// The bytes of qm_upgrd.wasm, made by the build.\nexport ${bytes}")

file(READ ${SOURCE}/qm_upgrd.js module)
set(import "import { wasmBase64 } from './qm_upgrd.wasm.js';\n")
string(FIND "${module}" "${import}" at)
string(REGEX MATCHALL "(^|\n)(import|export) " words "${module}")
list(LENGTH words count)
if(at LESS 0 OR NOT count EQUAL 2)
  message(FATAL_ERROR "qm_upgrd.js must have one import line, the one of the bytes, and one export")
endif()
string(REPLACE "${import}" "" module "${module}")
string(REPLACE "\nexport async function" "\nasync function" module "${module}")

file(GLOB names RELATIVE ${SAMPLES} ${SAMPLES}/*)
list(SORT names)
set(samples "const samples = [\n")
foreach(name IN LISTS names)
  execute_process(COMMAND base64 -w0 ${SAMPLES}/${name} OUTPUT_VARIABLE sample COMMAND_ERROR_IS_FATAL ANY)
  string(APPEND samples "  ['${name}', '${sample}'],\n")
endforeach()
string(APPEND samples "];\n")

file(READ ${SOURCE}/worker.js worker)
file(READ ${SOURCE}/page.js page)
file(WRITE ${SITE}/qm_upgrd.page.js
  "// The page's script, made by the build from qm_upgrd.js, worker.js and page.js.\n(() => {\n"
  "${samples}\nfunction workerMain() {\n${bytes}\n${module}\n${worker}}\n\n${page}})();\n")

set(hashed "")
foreach(name IN ITEMS index.html style.css qm_upgrd.page.js manifest.webmanifest icon.svg)
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND hashed "${hash}\n")
endforeach()
string(SHA256 hash "${hashed}")
string(SUBSTRING "${hash}" 0 16 SITE_HASH)
configure_file(${SOURCE}/sw.js ${SITE}/sw.js @ONLY)
