# What `cmake --install` puts on a machine (and scripts/package.sh into the Debian
# package): the three programs, the built storage card and the documentation. The
# installed terminal finds the card from its own place (../share/tervel-dryer/card
# beside bin/) and dryer-sim beside itself, so nothing of the build folder is needed.
include(GNUInstallDirs)
set(TERVEL_PACKAGE tervel-dryer)
set(TERVEL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${TERVEL_PACKAGE})

install(TARGETS TervelDryer Bootloader dryer-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The remote view's module, where the terminal looks for it from its own place.
install(TARGETS remote_view LIBRARY DESTINATION lib/${TERVEL_PACKAGE})
# Only the card itself: its build folder also holds the card tool's build files.
install(DIRECTORY "${CARD_BUILD_DIR}/Hard Disk" DESTINATION ${CMAKE_INSTALL_DATADIR}/${TERVEL_PACKAGE}/card)
install(FILES README.md DESTINATION ${TERVEL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${TERVEL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")
install(FILES sim/README.md DESTINATION ${TERVEL_DOCDIR} RENAME README.dryer-sim.md)
install(FILES sim/boot/README.md DESTINATION ${TERVEL_DOCDIR} RENAME README.dryer-sim-boot.md)
