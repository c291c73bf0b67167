#pragma once
// FluidSynth, opened the first time music has to be rendered. Music is played from its cache
// file once rendered, so most runs never render any; linked in, FluidSynth and the thirty
// libraries it pulls in (SDL, PulseAudio, JACK, libinstpatch...) were mapped in every run,
// about 4.6 MB resident.
#include <fluidsynth.h>

#include <string>

namespace engine {

/// The FluidSynth calls music rendering makes, resolved from the library at run time.
struct FluidSynthLibrary {
  decltype(&::fluid_set_log_function) setLogFunction = nullptr;
  decltype(&::new_fluid_settings) newSettings = nullptr;
  decltype(&::delete_fluid_settings) deleteSettings = nullptr;
  decltype(&::fluid_settings_setnum) settingsSetNum = nullptr;
  decltype(&::fluid_settings_setint) settingsSetInt = nullptr;
  decltype(&::new_fluid_synth) newSynth = nullptr;
  decltype(&::delete_fluid_synth) deleteSynth = nullptr;
  decltype(&::fluid_synth_sfload) synthSfload = nullptr;
  decltype(&::fluid_synth_program_change) synthProgramChange = nullptr;
  decltype(&::fluid_synth_noteon) synthNoteOn = nullptr;
  decltype(&::fluid_synth_noteoff) synthNoteOff = nullptr;
  decltype(&::fluid_synth_write_float) synthWriteFloat = nullptr;

  /// The library, opened on the first call and kept for the run (it is never closed: unloaded
  /// and opened again, libinstpatch registers its GObject types a second time and hangs); none,
  /// with `error` set, where it or one of these calls is missing.
  static const FluidSynthLibrary* Get(std::string* error);
  static constexpr const char* SONAME = "libfluidsynth.so.3";
};

}  // namespace engine
