// The three standard descriptors of the process. A program started with
// one of them closed would hand that number to the next file it opens, and
// log lines meant for standard error would then land in that file: the
// output ZIP being built, say.
#ifndef MARROWKIT_CLI_STANDARD_DESCRIPTORS_H_
#define MARROWKIT_CLI_STANDARD_DESCRIPTORS_H_

namespace marrowkit::cli {

// Opens /dev/null on each of standard input, output and error that is
// closed (reading for input, writing for the others); open ones are left
// alone. When /dev/null cannot be opened nothing changes.
void open_closed_standard_descriptors();

}  // namespace marrowkit::cli

#endif  // MARROWKIT_CLI_STANDARD_DESCRIPTORS_H_
