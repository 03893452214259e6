# libhikyaku: the shared library that carries the mail component (job, terminal form,
# composition, SMTP, encodings) behind clsSendEmail, its C interface and the four library
# exports; libhikyaku-gui.so, its Widgets half (the send dialog); the component registry;
# the installed CMake package and pkg-config file.

# Where the system registry lies relative to an installed program (<prefix>/bin).
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
    set(HIKYAKU_REGISTRY_FROM_BINDIR "${CMAKE_INSTALL_FULL_DATADIR}/hikyaku/components")
else()
    file(RELATIVE_PATH HIKYAKU_REGISTRY_FROM_BINDIR "/p/${CMAKE_INSTALL_BINDIR}"
         "/p/${CMAKE_INSTALL_DATADIR}/hikyaku/components")
endif()

# The registry and the identifiers: in the library, and in every host that finds it.
add_library(hikyaku_registry STATIC component_registry.cpp component_registry.h hikyaku.h)
target_compile_definitions(hikyaku_registry
    PRIVATE HIKYAKU_REGISTRY_FROM_BINDIR="${HIKYAKU_REGISTRY_FROM_BINDIR}")

# What a host links to create the component at run time (no link to libhikyaku).
add_library(hikyaku_client STATIC component_client.cpp component_client.h)
target_link_libraries(hikyaku_client PUBLIC hikyaku_registry ${CMAKE_DL_LIBS})

# The C face and the class objects; linked into libhikyaku (and into test doubles of it).
add_library(hikyaku_cinterface OBJECT c_interface.cpp class_object.cpp class_object.h)
target_link_libraries(hikyaku_cinterface PUBLIC hikyaku_registry Qt6::Core ${CMAKE_DL_LIBS})

if(NOT (TARGET hikyaku_job_core AND TARGET hikyaku_forms_core))
    message(STATUS "libhikyaku: hikyaku_job or hikyaku_forms is not there yet; not built")
    return()
endif()

# The library links Qt Core alone: a job without a window never loads Widgets, Gui or
# their X, GL and font libraries. The Qt window services and the send dialog are in the
# plug-in below, loaded when a window can be shown.
add_library(hikyaku SHARED
    $<TARGET_OBJECTS:hikyaku_job_core>
    $<TARGET_OBJECTS:hikyaku_forms_core>
    $<TARGET_OBJECTS:tansaku_ui_core>
    gui_side_plugin.cpp
    default_services_gui_side.cpp)
target_link_libraries(hikyaku PRIVATE hikyaku_cinterface ${hikyaku_job_core_libs})
set_target_properties(hikyaku PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    # The library needs no run path of its own (its dependencies are system libraries);
    # the build's would hold empty entries, which the loader reads as the current folder.
    SKIP_BUILD_RPATH ON
    INSTALL_RPATH "")
target_include_directories(hikyaku INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# The library shows its interface and nothing else: the rooms linked into it (window
# services, encodings, socket layer) stay private, so they never clash with a host's own.
# file(CONFIGURE) writes the script only when its text changes, so that re-configuring
# does not relink the library.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/hikyaku.map CONTENT [=[
HIKYAKU_1 {
  global:
    HikyakuSendEmail;
    HikyakuSendEmailEx;
    DllRegisterServer;
    DllUnregisterServer;
    DllGetClassObject;
    DllCanUnloadNow;
    HIKYAKU_CLSID_clsSendEmail;
    HIKYAKU_IID_clsSendEmailInterface;
    HIKYAKU_LIBID_Hikyaku;
    HIKYAKU_IID_IUnknown;
    HIKYAKU_IID_IClassFactory;
    extern "C++" {
      hikyaku::clsSendEmail::*;
    };
  local:
    *;
};
]=] @ONLY)
target_link_options(hikyaku PRIVATE
    "LINKER:--version-script=${CMAKE_CURRENT_BINARY_DIR}/hikyaku.map" "LINKER:--no-undefined")
set_property(TARGET hikyaku APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/hikyaku.map)

# libhikyaku-gui.so: the Widgets half (the Qt window services, the send dialog, the
# QApplication), in the private folder hikyaku/ beside the library, where the library looks
# for it (gui_side_plugin.cpp). Not a library to link: it has one export, and no soname.
add_library(hikyaku_gui MODULE gui_plugin_entry.cpp)
target_link_libraries(hikyaku_gui PRIVATE hikyaku_forms tansaku_ui Qt6::Widgets)
set_target_properties(hikyaku_gui PROPERTIES
    OUTPUT_NAME hikyaku-gui
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/hikyaku
    SKIP_BUILD_RPATH ON
    INSTALL_RPATH "")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/hikyaku-gui.map CONTENT [=[
HIKYAKU_GUI_1 {
  global:
    HikyakuGuiSide1;
  local:
    *;
};
]=] @ONLY)
target_link_options(hikyaku_gui PRIVATE
    "LINKER:--version-script=${CMAKE_CURRENT_BINARY_DIR}/hikyaku-gui.map" "LINKER:--no-undefined")
set_property(TARGET hikyaku_gui APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_CURRENT_BINARY_DIR}/hikyaku-gui.map)
# Built with the library: whoever builds libhikyaku gets its window.
add_dependencies(hikyaku hikyaku_gui)

# --- installation (component "hikyaku") --------------------------------------------------
include(CMakePackageConfigHelpers)
set(HIKYAKU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Hikyaku)

install(TARGETS hikyaku EXPORT HikyakuTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT hikyaku NAMELINK_COMPONENT hikyaku)
install(TARGETS hikyaku_gui LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/hikyaku COMPONENT hikyaku)
install(FILES cls_send_email.h send_outcome.h hikyaku.h ${CMAKE_SOURCE_DIR}/mail/smtp/send_request.h
    ${CMAKE_SOURCE_DIR}/mail/smtp/send_options.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hikyaku COMPONENT hikyaku)
install(FILES ${CMAKE_SOURCE_DIR}/docs/hikyaku.md
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/hikyaku COMPONENT hikyaku)
install(EXPORT HikyakuTargets NAMESPACE Hikyaku:: DESTINATION ${HIKYAKU_CMAKE_DIR}
    COMPONENT hikyaku)

configure_package_config_file(HikyakuConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/HikyakuConfig.cmake INSTALL_DESTINATION ${HIKYAKU_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/HikyakuConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/HikyakuConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/HikyakuConfigVersion.cmake
    DESTINATION ${HIKYAKU_CMAKE_DIR} COMPONENT hikyaku)

# pkg-config: relocatable, the prefix is found from the .pc file's own folder; a
# distribution's package (debian/rules) turns that off for plain system paths, which
# pkg-config then leaves out of the flags.
option(HIKYAKU_PC_RELOCATABLE "hikyaku.pc finds its prefix from its own folder" ON)
if(NOT HIKYAKU_PC_RELOCATABLE OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}"
   OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(HIKYAKU_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(HIKYAKU_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(HIKYAKU_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
    file(RELATIVE_PATH HIKYAKU_PC_TO_PREFIX "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
    set(HIKYAKU_PC_PREFIX "\${pcfiledir}/${HIKYAKU_PC_TO_PREFIX}")
    set(HIKYAKU_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(HIKYAKU_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(hikyaku.pc.in ${CMAKE_CURRENT_BINARY_DIR}/hikyaku.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/hikyaku.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT hikyaku)

# The system registry entry names the installed library, so it is written when the
# prefix is known: at install time (cmake --install --prefix may differ from configure).
install(CODE "
    set(HIKYAKU_LIBRARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_SONAME_FILE_NAME:hikyaku>\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_LIBDIR}\")
        set(HIKYAKU_LIBRARY \"${CMAKE_INSTALL_LIBDIR}/$<TARGET_SONAME_FILE_NAME:hikyaku>\")
    endif()
    # One staging folder per destination, so that installs into two prefixes at once
    # do not write each other's entry.
    string(MD5 _stage \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(_stage \"${CMAKE_CURRENT_BINARY_DIR}/installed/\${_stage}\")
    configure_file(\"${CMAKE_CURRENT_SOURCE_DIR}/hikyaku.component.in\"
        \"\${_stage}/Hikyaku.clsSendEmail.component\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/hikyaku/components\"
        TYPE FILE FILES \"\${_stage}/Hikyaku.clsSendEmail.component\")
" COMPONENT hikyaku)
