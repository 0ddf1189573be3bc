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
option(GRAVELMOOR_PATCH_LV2_CLIENT
    "Build the LV2 with the patched JUCE client (hosts without bufs:boundedBlockLength)" ON)

if(GRAVELMOOR_PATCH_LV2_CLIENT AND TARGET Gravelmoor_LV2)
    set(_lv2_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce-7.0.5-lv2-client.patch")

    get_target_property(_lv2_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
    set(_lv2_entry "")
    foreach(_source IN LISTS _lv2_sources)
        if(_source MATCHES "juce_audio_plugin_client_LV2\\.(cpp|mm)$")
            set(_lv2_entry "${_source}")
        endif()
    endforeach()
    if(NOT _lv2_entry)
        message(FATAL_ERROR "LV2 client patch: JUCE's juce_audio_plugin_client_LV2 target has no "
            "juce_audio_plugin_client_LV2.cpp source any more; revisit cmake/PluginWrappers.cmake.")
    endif()
    get_filename_component(_lv2_module_dir "${_lv2_entry}" DIRECTORY)
    set(_lv2_original "${_lv2_module_dir}/LV2/juce_LV2_Client.cpp")
    if(NOT EXISTS "${_lv2_original}")
        message(FATAL_ERROR "LV2 client patch: ${_lv2_original} not found.")
    endif()

    find_program(GRAVELMOOR_PATCH_EXECUTABLE patch)
    if(NOT GRAVELMOOR_PATCH_EXECUTABLE)
        message(FATAL_ERROR "LV2 client patch: the 'patch' program is needed (Debian package patch).")
    endif()

    # Configure again whenever the system wrapper or the patch changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_lv2_original}" "${_lv2_patch}")

    set(_lv2_dir "${CMAKE_BINARY_DIR}/juce-lv2-client")
    set(_lv2_work "${_lv2_dir}/juce_LV2_Client.cpp.work")
    set(_lv2_copy "${_lv2_dir}/juce_LV2_Client.cpp")
    file(MAKE_DIRECTORY "${_lv2_dir}")
    # Debian ships the file with CRLF line ends; the patch is kept in LF.
    file(READ "${_lv2_original}" _lv2_text)
    string(REPLACE "\r\n" "\n" _lv2_text "${_lv2_text}")
    file(WRITE "${_lv2_work}" "${_lv2_text}")
    execute_process(
        COMMAND "${GRAVELMOOR_PATCH_EXECUTABLE}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                --reject-file=- -i "${_lv2_patch}" "${_lv2_work}"
        RESULT_VARIABLE _lv2_result
        OUTPUT_VARIABLE _lv2_output
        ERROR_VARIABLE _lv2_output)
    if(NOT _lv2_result EQUAL 0)
        message(FATAL_ERROR "LV2 client patch no longer applies to ${_lv2_original}:\n${_lv2_output}\n"
            "The installed JUCE changed. Check whether its LV2 client still refuses hosts without "
            "bufs:boundedBlockLength (JUCE issue #1229); then update "
            "cmake/patches/juce-7.0.5-lv2-client.patch, or configure with "
            "-DGRAVELMOOR_PATCH_LV2_CLIENT=OFF if JUCE has fixed it.")
    endif()
    # Only a changed result touches the copy, so configuring again does not
    # rebuild the wrapper.
    file(COPY_FILE "${_lv2_work}" "${_lv2_copy}" ONLY_IF_DIFFERENT)
    file(REMOVE "${_lv2_work}")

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
