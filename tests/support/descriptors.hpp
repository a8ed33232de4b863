#pragma once
// Descriptors that no spawned child inherits. Linux makes them close-on-exec as they are
// created; elsewhere (macOS has no pipe2, SOCK_CLOEXEC or mkostemp guarantee) the flag is set
// right after creation.
namespace qvtest {

// Each returns the descriptor (or, for the pipe, 0 with fds filled), or -1 with errno set.
int cloexec_socket(int domain, int type);
int cloexec_pipe(int fds[2]);
int cloexec_temp_file(char* path_template);  // the template's XXXXXX are replaced, as mkstemp does

}  // namespace qvtest
