// The question where the pieces of a text cut should go.
//
// DestinationPrompt draws its box below the source prompt and asks for a drive or directory.
// Enter takes the source's own directory (SourceDir followed by DashName, the base OutputNamer
// made) and tests nothing. A typed destination must end in "\", "/" or ":"; it then becomes the
// front of p.OutputBase, and a first piece that already exists there is refused and the question
// asked again. It returns once the operation may start. A failure of the existence probe other than
// "it exists" means the name is free (the error trap's rule for kDestinationProbe). Called by
// SourcePrompt for the cuts N, L, S and W, after OutputNamer.
#pragma once

#include "shell/program.h"

namespace feldor {

void DestinationPrompt(Program& p);

}  // namespace feldor
