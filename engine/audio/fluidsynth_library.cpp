/*
 * Binds the FluidSynth shared library at run time and hands out a table of its function pointers.
 * Load fills the table and Get keeps its outcome, either a complete table or an error text, so a
 * failed attempt is not tried again in the same run.
 */
#include "engine/audio/fluidsynth_library.h"

#include <dlfcn.h>

#include <memory>

namespace engine {
namespace {

struct Loaded {
  std::unique_ptr<FluidSynthLibrary> library;
  std::string error;
};

Loaded Load() {
  Loaded out;
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL keeps
  // the library's names out of other lookups.
  void* handle = dlopen(FluidSynthLibrary::SONAME, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = dlerror();
    out.error = std::string("music needs FluidSynth: ") + (why ? why : FluidSynthLibrary::SONAME);
    return out;
  }
  auto lib = std::make_unique<FluidSynthLibrary>();
  bool ok = true;
  auto find = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
    // The first missing name makes the message. The remaining lookups still run, but the table is
    // handed out only if `ok` held throughout.
    if (!fn && ok) {
      ok = false;
      out.error = std::string("music needs FluidSynth's ") + name + ", which " + FluidSynthLibrary::SONAME +
                  " does not have";
    }
  };
  find(lib->setLogFunction, "fluid_set_log_function");
  find(lib->newSettings, "new_fluid_settings");
  find(lib->deleteSettings, "delete_fluid_settings");
  find(lib->settingsSetNum, "fluid_settings_setnum");
  find(lib->settingsSetInt, "fluid_settings_setint");
  find(lib->newSynth, "new_fluid_synth");
  find(lib->deleteSynth, "delete_fluid_synth");
  find(lib->synthSfload, "fluid_synth_sfload");
  find(lib->synthProgramChange, "fluid_synth_program_change");
  find(lib->synthNoteOn, "fluid_synth_noteon");
  find(lib->synthNoteOff, "fluid_synth_noteoff");
  find(lib->synthWriteFloat, "fluid_synth_write_float");
  if (ok) out.library = std::move(lib);
  return out;
}

}  // namespace

const FluidSynthLibrary* FluidSynthLibrary::Get(std::string* error) {
  // Initialised once, even with several threads calling.
  static const Loaded loaded = Load();
  if (!loaded.library && error) *error = loaded.error;
  return loaded.library.get();
}

}  // namespace engine
