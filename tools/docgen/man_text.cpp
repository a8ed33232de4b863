#include "docgen/man_text.hpp"

#include <array>

namespace qv::docgen {

namespace {

constexpr std::array kExitStatuses = {
    ExitStatus{"0", R"man(The desktop application answered, whatever the HTTP status: the answer text on standard output, followed by a line feed. Also \fB\-\-help\fR, \fB\-h\fR, \fBhelp\fR, \fB\-\-version\fR and \fB\-V\fR.)man"},
    ExitStatus{"1", R"man(\fBcloudphone upload\fR or \fBcloudphone install\-app\fR, which are refused: an \fBError:\fR line on standard error; nothing is sent.)man"},
    ExitStatus{"2", R"man(Invalid command line (unknown command or flag, bad value, missing subcommand): \fBerror:\fR and a hint to \fB\-\-help\fR on standard error.)man"},
    ExitStatus{"2", R"man(No arguments at all: the help on standard error.)man"},
    ExitStatus{"2", R"man(No port found: \fBError: Could not detect Quorvanta port. Is Quorvanta running?\fR on standard error.)man"},
    ExitStatus{"2", R"man(Invalid \fB\-\-json\-data\fR, or a failed check of the body: \fBError:\fR and the message on standard error; nothing is sent.)man"},
    ExitStatus{"2", R"man(The request failed before an answer (refused, time limit, protocol error, body cut off): \fB{"error":true,"message":"qvhttp error: .\|.\|."}\fR on standard output.)man"},
    ExitStatus{"2", R"man(Standard output could not be written: nothing more is written; for an error other than a closed pipe, a line on standard error.)man"},
    ExitStatus{"3", R"man(With \fB\-\-fail\fR, the answer's HTTP status was 400 or higher: the answer on standard output as usual, and \fBError: HTTP status\fR \fIcode reason\fR on standard error. Used for nothing else.)man"},
    ExitStatus{"70", R"man(Internal inconsistency, such as a command without a route: \fBError: internal error:\fR .\|.\|. on standard error.)man"},
};

}  // namespace

std::span<const ExitStatus> exit_statuses() { return kExitStatuses; }

const std::string_view kDescription = R"man(.PP
Each run parses the command line, finds the port the desktop application listens on (see
\fBPORT DISCOVERY\fR), builds one JSON body from the subcommand's flags and
\fB\-\-json\-data\fR, sends one HTTP request to 127.0.0.1 and prints the answer unchanged.
Any HTTP status counts as an answer.
.PP
Every option takes exactly one value, as \fB\-\-flag\fR \fIvalue\fR or \fB\-\-flag\fR=\fIvalue\fR.
A word that starts with \fB\-\fR is never taken as a value, so a value that starts with a hyphen
needs the \fB=\fR form: \fB\-\-args=\-\-mute\-audio\fR.
Booleans take the word \fBtrue\fR or \fBfalse\fR.
Integers are plain decimal digits and are checked against their range.
A repeatable flag takes one value per occurrence, in order; values are never split at commas.
Any other flag may be given once per command level.
.PP
\fB\-\-json\-data\fR gives a raw JSON body.
Flags are written over a JSON object given there; any other JSON value is sent as given.
Keys are always written sorted and compactly.
)man";

const std::string_view kGlobalOptionsIntro = R"man(.PP
These options are accepted before the command and after any subcommand, at every level.
Given at several levels, the deepest one counts.
)man";

const std::string_view kPortDiscovery = R"man(.PP
The port is settled before anything else, from the first of these that gives one:
.IP 1. 4
\fB\-\-port\fR.
.IP 2. 4
The environment variable \fBQV_PORT\fR: an optional \fB+\fR and decimal digits, at most 65535.
Any other value is ignored without a message.
.IP 3. 4
The desktop application's IPC socket \fI/tmp/Quorvanta\-cli\fR (or the path in \fBQV_IPC_SOCKET\fR):
\fB{"action":"getPort"}\fR is written and a JSON object with a \fBport\fR member is read back,
each within 2 seconds.
The answer is believed only when the process at the other end runs as the same user, or as root.
.PP
When none gives a port the run ends with exit status 2, before any command is looked at.
With \fB\-\-wait\fR \fIseconds\fR, a socket that is missing, refuses or stays silent, and an HTTP
connection that is refused, are tried again with a growing pause (50 ms up to 1 s) until the
time has passed; nothing is tried again once any byte of the request has been written.
\fBQV_DEBUG\fR shows which source gave the port and why each earlier one was passed over.
)man";

const std::string_view kEnvironment = R"man(.TP
.B QV_PORT
The desktop application's HTTP port, used when \fB\-\-port\fR is not given.
.TP
.B QV_API_KEY
The bearer key, used when \fB\-\-api\-key\fR is not given.
An empty value means no \fBAuthorization\fR header.
.TP
.B QV_IPC_SOCKET
The path of the IPC socket, when set and not empty (default \fI/tmp/Quorvanta\-cli\fR).
The same peer check applies.
.TP
.B QV_DEBUG
When set, not empty and not \fB0\fR: a trace on standard error, one line per event, each
starting with \fBqv\-cli: debug:\fR (the version, each port source and why it was passed over,
the request line and headers with the key shown as \fB<redacted>\fR, the body size, the answer's
status line, header count and body size, the time of each phase).
Standard output is unchanged; the key and passwords never appear.
)man";

const std::string_view kFiles = R"man(.TP
.I /tmp/Quorvanta\-cli
The desktop application's IPC socket, asked for the port (see \fBPORT DISCOVERY\fR);
\fBQV_IPC_SOCKET\fR names another path.
.PP
There are no configuration files; nothing is written to disk.
)man";

const std::string_view kShellCompletion = R"man(.PP
The bash, zsh and fish completion files hand the words typed so far to \fBqv\-cli\fR itself, which
answers from its own parser: commands, subcommands and flags (with their help texts in zsh and
fish), \fBtrue\fR and \fBfalse\fR after a boolean, file names, completed by the shell, after
\fB\-\-file\fR, \fB\-\-file\-path\fR and \fB\-\-json\-file\fR, and nothing a run would refuse at that place.
.PP
The hidden first argument they use,
\fBqv\-cli __complete\fR \fIindex\fR [\fIword\fR .\|.\|.], takes the words after the program name
and the index (from 0) of the one being completed, and prints a line of directives
(\fB:\fR, then \fBfiles\fR when the shell completes file names itself and
\fBprefix=\fR\fItext\fR when the value follows \fItext\fR in the same word), then one candidate
a line, with a tab and its help text after it.
It reads no environment variable, no file and no socket.
)man";

const std::string_view kExitStatusIntro = R"man(.PP
An answer from the desktop application, whatever its HTTP status, is a success,
unless \fB\-\-fail\fR is given.
)man";

const std::string_view kSecurity = R"man(.PP
The API key is sent as \fBAuthorization: Bearer\fR \fIkey\fR and is never printed, logged or
echoed, in no message of any kind.
Prefer \fBQV_API_KEY\fR to \fB\-\-api\-key\fR: command lines are visible to other users in
process listings.
A key holding a line break or another control character is refused before anything is sent,
so it cannot add headers to the request; so is a key that ends in blanks, is blanks only, or is
longer than a header can carry, since it could not be sent unchanged.
.PP
Once the command line is parsed, the values of secret options (\fB\-\-api\-key\fR and the proxy
\fB\-\-password\fR flags) are overwritten in place, so process listings show no secret for the
rest of the run; the short time before parsing remains, and so does \fB\-\-json\-data\fR text,
for which \fB\-\-json\-file\fR is the answer.
\fB\-\-dry\-run\fR shows the key, and body members written by secret options, as
\fB<redacted>\fR.
.PP
The IPC socket lives in the world\-writable \fI/tmp\fR, and the port it names receives the key.
An answer from the socket is believed only when the process that owns it runs as the same user
as \fBqv\-cli\fR, or as root; otherwise the port is not found.
.PP
Requests go to 127.0.0.1 only, over plain HTTP.
)man";

const std::string_view kScriptingExamples = R"man(.PP
Start an environment, keeping the key out of the command line:
.PP
.RS
.nf
export QV_API_KEY="$(cat ~/.config/quorvanta\-key)"
qv\-cli env start \-\-env\-id 123 \-\-is\-headless true
.fi
.RE
.PP
Tell an answer from a local failure in a script:
.PP
.RS
.nf
if answer=$(qv\-cli \-\-timeout 5 env status \-\-env\-id 123); then
  printf '%s\en' "$answer" | jq .
else
  echo "no answer (exit status $?)" >&2
fi
.fi
.RE
.PP
Delete several environments; a repeatable flag takes one value each time:
.PP
.RS
.nf
qv\-cli env delete \-i 1001 \-i 1002
.fi
.RE
.PP
Wait up to 20 seconds for a desktop application that is still starting; treat an HTTP error as a failure:
.PP
.RS
.nf
qv\-cli \-\-wait 20 \-\-fail status || exit
.fi
.RE
.PP
See the request a command would send, without sending it:
.PP
.RS
.nf
qv\-cli \-\-dry\-run env start \-\-env\-id 123
.fi
.RE
.PP
Send a body built elsewhere; flags are written over it:
.PP
.RS
.nf
qv\-cli env start \-\-json\-data '{"envId":"1","isHeadless":false}' \-\-is\-headless true
.fi
.RE
)man";

}  // namespace qv::docgen
