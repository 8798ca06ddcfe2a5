#pragma once
// For the replacement's own tests only: the moments of a save that fall between a check of
// what its path leads to and the use of what was checked, where a test changes the file system
// as another user could at that very moment.

namespace krx_platform {

enum class ReplacementStep {
  FolderPart,  // a folder of the path is open, or a link on the way to one checked, and the
               // walk goes on from it next
  Name,        // the entry under the name is looked at, or a link in the name checked, and the
               // new file is made next (or the link's text read)
  Move,        // the new file is written and closed, and takes the name next
};

// Called at each step with the part of the path it concerns; a null hook is none.
using ReplacementStepHook = void (*)(ReplacementStep step, const char* part);

// Puts `hook` in place for every replacement that follows; returns the hook it replaces.
ReplacementStepHook replaceStepHookForTesting(ReplacementStepHook hook);

}  // namespace krx_platform
