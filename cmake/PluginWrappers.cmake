# How the format wrappers present the plug-in beyond JUCE's defaults: the LV2
# client patched for hosts without bounded block lengths, and the Standalone
# with JACK and settings that survive the desktop ending it. Included from
# cmake/Plugin.cmake after juce_add_plugin.

# ---------------------------------------------------------------------------
# LV2: JUCE 7.0.5's client refuses to instantiate when the host does not offer
# bufs:boundedBlockLength (JUCE issue #1229, open upstream), which locks out
# Ardour under PipeWire, Ingen and several embedded hosts. JUCE is a system
# package here, so the client is not edited in place: a copy in the build tree
# gets cmake/patches/juce-7.0.5-lv2-client.patch (its header says what changes
# and why) and only the LV2 target compiles that copy. If a JUCE update makes
# the patch fail, configuring stops here; drop the option once JUCE's own
# client instantiates without the feature.
# A framework file is never edited in place (JUCE is a system package here):
# gravelmoor_patched_copy writes ORIGINAL with PATCH applied to COPY, and stops
# configuring with the reason given when the patch no longer applies. Only a
# changed result touches the copy, so configuring again rebuilds nothing.
function(gravelmoor_patched_copy original patch copy)
    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "${patch}: ${original} not found.")
    endif()
    find_program(GRAVELMOOR_PATCH_EXECUTABLE patch)
    if(NOT GRAVELMOOR_PATCH_EXECUTABLE)
        message(FATAL_ERROR "${patch}: the 'patch' program is needed (Debian package patch).")
    endif()
    # Configure again whenever the system file or the patch changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch}")

    get_filename_component(directory "${copy}" DIRECTORY)
    set(work "${copy}.work")
    file(MAKE_DIRECTORY "${directory}")
    # Debian ships the framework with CRLF line ends; the patches are kept in LF.
    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${work}" "${text}")
    execute_process(
        COMMAND "${GRAVELMOOR_PATCH_EXECUTABLE}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                --reject-file=- -i "${patch}" "${work}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        string(JOIN "" advice ${ARGN})
        message(FATAL_ERROR "${patch} no longer applies to ${original}:\n${output}\n${advice}")
    endif()
    file(COPY_FILE "${work}" "${copy}" ONLY_IF_DIFFERENT)
    file(REMOVE "${work}")
endfunction()

# The source of JUCE's interface target TARGET whose path matches PATTERN,
# in OUT; configuring stops when the target has none any more.
function(gravelmoor_module_source target pattern out)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    set(entry "")
    foreach(source IN LISTS sources)
        if(source MATCHES "${pattern}")
            set(entry "${source}")
        endif()
    endforeach()
    if(NOT entry)
        message(FATAL_ERROR "JUCE's ${target} target has no source matching ${pattern} any more; "
            "revisit cmake/PluginWrappers.cmake.")
    endif()
    set(${out} "${entry}" PARENT_SCOPE)
endfunction()

option(GRAVELMOOR_PATCH_LV2_CLIENT
    "Build the LV2 with the patched JUCE client (hosts without bufs:boundedBlockLength)" ON)

if(GRAVELMOOR_PATCH_LV2_CLIENT AND TARGET Gravelmoor_LV2)
    set(_lv2_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-lv2-client.patch")

    get_target_property(_lv2_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
    gravelmoor_module_source(juce_audio_plugin_client_LV2 "juce_audio_plugin_client_LV2\\.(cpp|mm)$" _lv2_entry)
    get_filename_component(_lv2_module_dir "${_lv2_entry}" DIRECTORY)
    set(_lv2_original "${_lv2_module_dir}/LV2/juce_LV2_Client.cpp")

    set(_lv2_copy "${CMAKE_BINARY_DIR}/juce-lv2-client/juce_LV2_Client.cpp")
    gravelmoor_patched_copy("${_lv2_original}" "${_lv2_patch}" "${_lv2_copy}"
        "The installed JUCE changed. Check whether its LV2 client still refuses hosts without "
        "bufs:boundedBlockLength (JUCE issue #1229); then update "
        "cmake/patches/juce-7.0.5-lv2-client.patch, or configure with "
        "-DGRAVELMOOR_PATCH_LV2_CLIENT=OFF if JUCE has fixed it.")

    # The interface target is linked by the LV2 wrapper target alone: swap the
    # system source for the patched copy there.
    set(_lv2_patched_sources "")
    foreach(_source IN LISTS _lv2_sources)
        if(_source STREQUAL _lv2_entry)
            list(APPEND _lv2_patched_sources "${_lv2_copy}")
        else()
            list(APPEND _lv2_patched_sources "${_source}")
        endif()
    endforeach()
    set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES "${_lv2_patched_sources}")
    if(APPLE)
        set_source_files_properties("${_lv2_copy}" PROPERTIES COMPILE_OPTIONS "-xobjective-c++")
    endif()
    message(STATUS "LV2 client: patched copy ${_lv2_copy}")
endif()

# ---------------------------------------------------------------------------
# Linux windows: JUCE 7.0.5's window peer runs a frame timer at the display's
# rate (100 Hz when the display reports none) for as long as a window is open,
# so an idle window keeps waking the process. The peer is compiled from a copy
# patched with cmake/patches/juce-7.0.5-linux-window-peer.patch (its header
# says what changes): a copy of juce_gui_basics.cpp in the build tree includes
# the patched file and takes every other file from the system module.
option(GRAVELMOOR_PATCH_WINDOW_PEER
    "Build with the patched JUCE Linux window peer (no frame timer while a window is idle)" ON)

if(GRAVELMOOR_PATCH_WINDOW_PEER AND CMAKE_SYSTEM_NAME MATCHES "Linux|BSD" AND TARGET juce_gui_basics)
    set(_gui_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-linux-window-peer.patch")
    get_target_property(_gui_sources juce_gui_basics INTERFACE_SOURCES)
    gravelmoor_module_source(juce_gui_basics "/juce_gui_basics\\.cpp$" _gui_entry)
    get_filename_component(_gui_module_dir "${_gui_entry}" DIRECTORY)
    set(_gui_dir "${CMAKE_BINARY_DIR}/juce-gui-basics")
    set(_gui_peer "native/juce_linux_Windowing.cpp")
    gravelmoor_patched_copy("${_gui_module_dir}/${_gui_peer}" "${_gui_patch}" "${_gui_dir}/${_gui_peer}"
        "The installed JUCE changed. Check whether its Linux window peer still runs its frame "
        "timer while the window is idle; then update cmake/patches/juce-7.0.5-linux-window-peer.patch, "
        "or configure with -DGRAVELMOOR_PATCH_WINDOW_PEER=OFF.")

    # The module's unit with its quoted includes made absolute, except the
    # peer, which the compiler then finds beside the copy.
    file(READ "${_gui_entry}" _gui_text)
    string(REPLACE "\r\n" "\n" _gui_text "${_gui_text}")
    string(REGEX REPLACE "#include \"([^\"]+)\"" "#include \"${_gui_module_dir}/\\1\"" _gui_text "${_gui_text}")
    set(_gui_absolute "#include \"${_gui_module_dir}/${_gui_peer}\"")
    string(FIND "${_gui_text}" "${_gui_absolute}" _gui_found)
    if(_gui_found EQUAL -1)
        message(FATAL_ERROR "Window peer patch: ${_gui_entry} no longer includes ${_gui_peer}; "
            "revisit cmake/PluginWrappers.cmake.")
    endif()
    string(REPLACE "${_gui_absolute}" "#include \"${_gui_peer}\"" _gui_text "${_gui_text}")
    set(_gui_unit "${_gui_dir}/juce_gui_basics.cpp")
    file(WRITE "${_gui_unit}.work" "${_gui_text}")
    file(COPY_FILE "${_gui_unit}.work" "${_gui_unit}" ONLY_IF_DIFFERENT)
    file(REMOVE "${_gui_unit}.work")

    list(FIND _gui_sources "${_gui_entry}" _gui_index)
    list(REMOVE_AT _gui_sources ${_gui_index})
    list(INSERT _gui_sources ${_gui_index} "${_gui_unit}")
    set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES "${_gui_sources}")
    message(STATUS "Window peer: patched copy ${_gui_dir}/${_gui_peer}")
endif()

# ---------------------------------------------------------------------------
# Standalone: JUCE's JACK device type, so the app joins a JACK or PipeWire-JACK
# graph. JUCE opens libjack with dlopen when it scans for JACK devices, so the
# app links no libjack and starts where JACK is not installed. The flag is only
# read by the juce_audio_devices unit, which the plug-in formats compile too
# but never use (they create no audio device manager).
if(TARGET Gravelmoor_Standalone)
    if(CMAKE_SYSTEM_NAME MATCHES "Linux|BSD")
        get_target_property(_devices_sources juce_audio_devices INTERFACE_SOURCES)
        foreach(_source IN LISTS _devices_sources)
            if(_source MATCHES "/juce_audio_devices\\.cpp$")
                set_property(SOURCE "${_source}" TARGET_DIRECTORY Gravelmoor
                    APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)
            endif()
        endforeach()
    endif()

    # Our own application class (source/standalone): it saves the settings
    # when they change and when the desktop ends the app with a signal, not
    # only when the window is closed.
    target_sources(Gravelmoor_Standalone PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/StandaloneApp.cpp)
    target_compile_definitions(Gravelmoor_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()

# ---------------------------------------------------------------------------
# LV2 and VST3: a guard that shuts the framework's GUI layer down if it is
# still up when a host unloads the library (source/formats/ModuleGuard.cpp).
foreach(_format_target Gravelmoor_LV2 Gravelmoor_VST3)
    if(TARGET ${_format_target})
        target_sources(${_format_target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/source/formats/ModuleGuard.cpp)
    endif()
endforeach()
