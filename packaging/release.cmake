# What a release carries: the version resources of the Windows executables, the
# install rules and the packages that CPack makes from them:
#   Linux:   qandor_<version>_<arch>.deb, the command line with its man page, bash
#            completion and documents (cpack -G DEB), and with the page a desktop
#            menu entry that opens it, with its icon;
#   Windows: Qandor-<version>-win32.zip (i686) or -win64.zip (x86_64), the two
#            programs, README.txt and THIRD_PARTY_NOTICES.txt (cpack -G ZIP).
# Both carry the web page when QANDOR_PAGE names it (packaging/make-release.sh builds
# it first): /usr/share/qandor/qandor.html in the .deb, Qandor.html in the zips.
# The man page and the Windows README.txt get the project's version from here.
# The source archive is made by packaging/make-release.sh.

set(QANDOR_COPYRIGHT "Copyright (C) 2026 The Qandor developers")
set(QANDOR_COMPANY "The Qandor developers")
set(QANDOR_PACKAGE_CONTACT "The Qandor developers <qandor@example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(QANDOR_SUMMARY "rescue the text of damaged Mongolian WPS Office 2002 documents")
set(QANDOR_PAGE "" CACHE FILEPATH "The built web page (qandor.html) that the packages carry; empty: none")

# Version resources, generated from the project's version.
if(WIN32)
    function(qandor_version_resource target file_name description)
        set(QANDOR_VERSION_FILE_NAME "${file_name}")
        set(QANDOR_VERSION_DESCRIPTION "${description}")
        get_filename_component(QANDOR_VERSION_INTERNAL_NAME "${file_name}" NAME_WE)
        set(rc "${PROJECT_BINARY_DIR}/version/${target}_version.rc")
        configure_file("${PROJECT_SOURCE_DIR}/res/version.rc.in" "${rc}" @ONLY)
        target_sources(${target} PRIVATE "${rc}")
    endfunction()
    if(TARGET Qandor)
        qandor_version_resource(Qandor Qandor.exe "Qandor: ${QANDOR_SUMMARY}")
    endif()
    qandor_version_resource(qandor-extract qandor-extract.exe "Qandor command line: ${QANDOR_SUMMARY}")
endif()

# Install rules.
if(WIN32)
    # The zip's folder holds everything side by side.
    install(TARGETS qandor-extract RUNTIME DESTINATION .)
    if(TARGET Qandor)
        install(TARGETS Qandor RUNTIME DESTINATION .)
    endif()
    # Texts for Notepad: UTF-8 with a byte-order mark, CR LF line ends, @PROJECT_VERSION@
    # written as the version.
    string(ASCII 239 187 191 utf8_bom)
    foreach(pair "packaging/windows/README.txt;README.txt" "THIRD_PARTY_NOTICES.md;THIRD_PARTY_NOTICES.txt")
        list(GET pair 0 source)
        list(GET pair 1 name)
        file(READ "${PROJECT_SOURCE_DIR}/${source}" text)
        string(CONFIGURE "${text}" text @ONLY)
        string(REPLACE "\r\n" "\n" text "${text}")
        string(REPLACE "\n" "\r\n" text "${text}")
        file(WRITE "${PROJECT_BINARY_DIR}/windows/${name}.new" "${utf8_bom}${text}")
        configure_file("${PROJECT_BINARY_DIR}/windows/${name}.new" "${PROJECT_BINARY_DIR}/windows/${name}" COPYONLY)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${source}")
        install(FILES "${PROJECT_BINARY_DIR}/windows/${name}" DESTINATION .)
    endforeach()
    if(QANDOR_PAGE)
        install(FILES "${QANDOR_PAGE}" DESTINATION . RENAME Qandor.html)
    endif()
else()
    include(GNUInstallDirs)
    set(QANDOR_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/qandor")
    install(TARGETS qandor-extract RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    configure_file(packaging/qandor-extract.1 "${PROJECT_BINARY_DIR}/packaging/qandor-extract.1" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/packaging/qandor-extract.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    install(FILES README.md THIRD_PARTY_NOTICES.md CHANGELOG.md DESTINATION "${QANDOR_DOC_DIR}")
    install(FILES packaging/bash-completion/qandor-extract
            DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions")
    if(QANDOR_PAGE)
        install(FILES "${QANDOR_PAGE}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/qandor" RENAME qandor.html)
        # The desktop's menu entry that opens the page, and its icon: res/qandor.ico as
        # PNGs of 32 and 128 pixels, drawn at build time.
        add_executable(qandor-icon-png packaging/desktop/icon_png.cpp)
        set(icons "")
        foreach(size 32 128)
            math(EXPR scale "${size} / 32")
            set(icon "${PROJECT_BINARY_DIR}/packaging/icons/${size}/qandor.png")
            add_custom_command(OUTPUT "${icon}"
                COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/packaging/icons/${size}"
                COMMAND qandor-icon-png "${PROJECT_SOURCE_DIR}/res/qandor.ico" ${scale} "${icon}"
                DEPENDS qandor-icon-png "${PROJECT_SOURCE_DIR}/res/qandor.ico" VERBATIM)
            list(APPEND icons "${icon}")
            install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps")
        endforeach()
        add_custom_target(qandor_desktop_icons ALL DEPENDS ${icons})
        # The entry names the page by its installed path, which is known only when
        # installing (cpack installs under /usr, cmake --install under its --prefix).
        install(CODE "set(QANDOR_INSTALLED_PAGE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/qandor/qandor.html\")
configure_file(\"${PROJECT_SOURCE_DIR}/packaging/desktop/qandor.desktop.in\" \"${PROJECT_BINARY_DIR}/packaging/desktop/qandor.desktop\" @ONLY)
file(INSTALL \"${PROJECT_BINARY_DIR}/packaging/desktop/qandor.desktop\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications\")")
        # xdg-open opens the page in the desktop's browser.
        set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
    endif()
    # In the Debian package (cpack sets QANDOR_DEBIAN_LAYOUT): the man page and the
    # changelog compressed, and the copyright file that Debian wants.
    install(CODE "set(QANDOR_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
set(QANDOR_MAN_DIR \"${CMAKE_INSTALL_MANDIR}\")
set(QANDOR_DOC_DIR \"${QANDOR_DOC_DIR}\")
set(QANDOR_COPYRIGHT \"${QANDOR_COPYRIGHT}\")
set(QANDOR_VERSION \"${PROJECT_VERSION}\")
set(QANDOR_PACKAGE_CONTACT \"${QANDOR_PACKAGE_CONTACT}\")")
    install(SCRIPT packaging/debian/stage.cmake)
endif()

# Packages.
set(CPACK_PACKAGE_NAME qandor)
set(CPACK_PACKAGE_VENDOR "${QANDOR_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${QANDOR_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${QANDOR_SUMMARY}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/packaging/cpack-project-config.cmake")
configure_file(packaging/cpack-project-config.cmake.in "${CPACK_PROJECT_CONFIG_FILE}" @ONLY)
# No source package from CPack: it would copy the build folders too.
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(CPACK_PACKAGE_FILE_NAME "Qandor-${PROJECT_VERSION}-win64")
    else()
        set(CPACK_PACKAGE_FILE_NAME "Qandor-${PROJECT_VERSION}-win32")
    endif()
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION text)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    file(READ packaging/debian/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
    string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
    set(CPACK_CUSTOM_INSTALL_VARIABLES QANDOR_DEBIAN_LAYOUT=ON)
endif()
include(CPack)
