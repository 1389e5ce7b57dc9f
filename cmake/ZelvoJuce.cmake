# The JUCE modules are compiled once, into one static library that the editor,
# its tools and every editor test link. Compiling them per target would cost
# minutes for each executable.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZELVO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg zlib)
find_package(Threads REQUIRED)

add_library(zelvo_juce STATIC)
target_link_libraries(zelvo_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
    juce::juce_audio_basics juce::juce_audio_devices juce::juce_audio_formats
    juce::juce_audio_utils juce::juce_audio_processors
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::ZELVO_CODECS
    Threads::Threads ${CMAKE_DL_LIBS} rt)

target_compile_definitions(zelvo_juce PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_DARK_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_ALSA=1
  JUCE_JACK=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Consumers see the module headers and the same configuration the library was
# built with, but not the module sources themselves.
target_include_directories(zelvo_juce INTERFACE
  $<TARGET_PROPERTY:zelvo_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(zelvo_juce INTERFACE
  $<TARGET_PROPERTY:zelvo_juce,COMPILE_DEFINITIONS>)
set_target_properties(zelvo_juce PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  VISIBILITY_INLINES_HIDDEN OFF)
