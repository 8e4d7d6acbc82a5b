#include <csignal>
#include <cstdio>

#include "launch/launch.h"
#include "launch/message_catalogue.h"
#include "launch/standard_descriptors.h"
#include "text/messages.h"
#include "window_start.h"

int main(int argc, char* argv[]) {
  // A file-size limit must show as a failed save (file size limit), not kill the program; a closed
  // pipe on standard output is a write error like any other, and a save asked for still happens.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  nopeustesti::takeClosedStandardDescriptors();
  nopeustesti::setUpMessages(nopeustesti::catalogueRoot());

  // Options are settled before SDL starts: help, version and usage errors open no window.
  const nopeustesti::Launch launch =
      nopeustesti::prepareLaunch(argc, argv, stdout, stderr, nopeustesti::kThisBuild);
  if (launch.exit_status) return *launch.exit_status;
  return nopeustesti::runWindow(launch);
}
