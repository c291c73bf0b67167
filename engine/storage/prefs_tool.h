#pragma once
// The `prefs` command line: inspect and edit the open PlayerPrefs store.
//   list                          KEY<TAB>TYPE<TAB>VALUE lines, TYPE int|float|text; tabs, line
//                                 breaks and backslashes in keys and values print as \t \n \r \\.
//   get KEY                       the value alone; exit 1 when the key is absent
//   set KEY int|float|text VALUE  exit 2 on a bad type or number
//   delete KEY                    an absent key is fine
// Exit 2 with usage on err for an unknown subcommand or wrong arity; exit 3 when a change could
// not be written to disk.
#include <ostream>
#include <string>
#include <vector>

namespace engine {

int RunPrefsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace engine
