# Installation and packaging.
include(GNUInstallDirs)
install(TARGETS qm_upgrd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
