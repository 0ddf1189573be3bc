# The plug-in target and the tools that run the processor.

# Saved projects store these identifiers: they never change.
set(GRAVELMOOR_LV2_URI "https://gravelmoor.audio/plugins/gravelmoor")

set(GRAVELMOOR_FORMATS LV2 VST3 Standalone)
if(APPLE)
    list(APPEND GRAVELMOOR_FORMATS AU)
endif()

juce_add_plugin(Gravelmoor
    PRODUCT_NAME "Gravelmoor"
    VERSION 1.0.0
    COMPANY_NAME "Gravelmoor Audio"
    COMPANY_WEBSITE "https://gravelmoor.audio"
    BUNDLE_ID "audio.gravelmoor.gravelmoor"
    PLUGIN_MANUFACTURER_CODE Grvm
    PLUGIN_CODE Gvmr
    FORMATS ${GRAVELMOOR_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    AU_EXPORT_PREFIX Gravelmoor
    AU_MAIN_TYPE kAudioUnitType_Effect
    VST3_CATEGORIES Fx Distortion
    LV2URI "${GRAVELMOOR_LV2_URI}")

# The factory presets (presets/*.xml and their index), built into the plug-in
# as its programs and read by the renderer's --preset. A build step embeds
# them, so an edited preset is embedded again.
file(GLOB GRAVELMOOR_PRESET_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/presets/*.xml ${CMAKE_CURRENT_SOURCE_DIR}/presets/index.txt)
set(_presetList ${CMAKE_CURRENT_BINARY_DIR}/preset-files.txt)
string(REPLACE ";" "\n" _presetLines "${GRAVELMOOR_PRESET_FILES}")
file(CONFIGURE OUTPUT ${_presetList} CONTENT "${_presetLines}\n")
set(_presetSource ${CMAKE_CURRENT_BINARY_DIR}/PresetFiles.cpp)
add_custom_command(OUTPUT ${_presetSource}
    COMMAND ${CMAKE_COMMAND} -DLIST=${_presetList} -DOUTPUT=${_presetSource}
            -P ${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake
    DEPENDS ${GRAVELMOOR_PRESET_FILES} ${_presetList} ${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake
    VERBATIM)

file(GLOB GRAVELMOOR_PLUGIN_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/source/core/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/pedals/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/source/editor/*.cpp)
target_sources(Gravelmoor PRIVATE ${GRAVELMOOR_PLUGIN_SOURCES} ${_presetSource})
target_include_directories(Gravelmoor PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/source)

# Debian's JUCE ignores the LV2URI argument; the wrapper reads this define.
target_compile_definitions(Gravelmoor PUBLIC
    JucePlugin_LV2URI="${GRAVELMOOR_LV2_URI}"
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)
target_compile_options(Gravelmoor PRIVATE ${GRAVELMOOR_FP_FLAGS})
include(${CMAKE_CURRENT_LIST_DIR}/PluginWrappers.cmake)

find_package(PkgConfig REQUIRED)
if(NOT APPLE AND NOT GRAVELMOOR_JUCE_DIR)
    # Debian strips JUCE's bundled codecs: use the system libraries.
    pkg_check_modules(GRAVELMOOR_CODECS REQUIRED IMPORTED_TARGET
        libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib)
    target_link_libraries(Gravelmoor PUBLIC PkgConfig::GRAVELMOOR_CODECS)
endif()

# The drum sample banks and the count-in click, compiled in as FLAC (a few MB)
# and decoded once per process by source/core/DrumBanks.cpp.
juce_add_binary_data(GravelmoorDrumData
    HEADER_NAME GravelmoorDrumData.h
    NAMESPACE GravelmoorDrumData
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/drums/low.flac
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/drums/mid.flac
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/drums/high.flac
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/drums/bip.flac)

# The editor's pictures and the fonts it draws with (source/editor/EditorResources).
juce_add_binary_data(GravelmoorEditorData
    HEADER_NAME GravelmoorEditorData.h
    NAMESPACE GravelmoorEditorData
    SOURCES
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/UI_fond3.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/jack.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/UI_logo_black.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/UI_pedales.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/UI_pedale_on.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/UI_pedale_off.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/NewComponent_tsup.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/NewComponent_tsdown.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/keyGuiComponent_vsb.png
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/DejaVuSans.ttf
        ${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts/DejaVuSans-Bold.ttf)

target_link_libraries(Gravelmoor
    PRIVATE
        juce::juce_audio_utils
        GravelmoorDrumData
        GravelmoorEditorData
    PUBLIC
        gravelmoor_dsp
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The framework's headers are system headers for the compiler, so its own
# warnings do not drown ours; our sources keep every warning on. Every target
# that links a JUCE module gets them as system headers, and so do the targets
# that reach JUCE through the plug-in's shared code.
set(_juceTargets juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_utils juce_audio_plugin_client juce_vst3_headers juce_lilv_headers juce_ara_headers)
foreach(_juceTarget IN LISTS _juceTargets)
    if(TARGET ${_juceTarget})
        get_target_property(_juceDirs ${_juceTarget} INTERFACE_INCLUDE_DIRECTORIES)
        if(_juceDirs)
            set_property(TARGET ${_juceTarget} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_juceDirs})
        endif()
        target_include_directories(Gravelmoor SYSTEM PUBLIC
            $<TARGET_PROPERTY:${_juceTarget},INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
endforeach()
# The framework's module sources are compiled inside each target that uses
# them, in whatever folder that target is defined; they are its code too, so
# once every folder is known they compile without warnings in all of them.
get_target_property(_juceModulesDir juce_core INTERFACE_INCLUDE_DIRECTORIES)
# (with the patched copies of cmake/PluginWrappers.cmake)
file(GLOB GRAVELMOOR_JUCE_MODULE_SOURCES ${_juceModulesDir}/*/*.cpp ${_juceModulesDir}/*/*.mm
    ${CMAKE_BINARY_DIR}/juce-*/*.cpp)
function(gravelmoor_quiet_juce_sources)
    set(pending "${CMAKE_SOURCE_DIR}")
    set(folders "")
    while(pending)
        list(POP_FRONT pending folder)
        list(APPEND folders "${folder}")
        get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND pending ${children})
    endwhile()
    set_property(SOURCE ${GRAVELMOOR_JUCE_MODULE_SOURCES} DIRECTORY ${folders} APPEND PROPERTY COMPILE_OPTIONS -w)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL gravelmoor_quiet_juce_sources)

# Targets that run GravelmoorAudioProcessor in-process (tests, renderer,
# benchmarks) link the plug-in's shared code instead of compiling JUCE again.
add_library(gravelmoor_processor INTERFACE)
target_link_libraries(gravelmoor_processor INTERFACE Gravelmoor)
target_include_directories(gravelmoor_processor INTERFACE
    $<TARGET_PROPERTY:Gravelmoor,INCLUDE_DIRECTORIES>)
target_compile_definitions(gravelmoor_processor INTERFACE
    $<TARGET_PROPERTY:Gravelmoor,COMPILE_DEFINITIONS>)

add_subdirectory(tools/render)
