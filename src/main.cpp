/*
 * Runs the start-up steps in order, from the system's start to its matching finish; the exit
 * status comes from preparing the launch when that settles one, otherwise from the window.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "launch/launch.h"
#include "launch/message_catalogue.h"
#include "launch/standard_descriptors.h"
#include "text/messages.h"

#include "launch/system_start.h"
#include "window_start.h"

int main(int argc, char* argv[]) {
  nopeustesti::SystemStart start = nopeustesti::startOnThisSystem(argc, argv);
  nopeustesti::setUpMessages(nopeustesti::catalogueRoot());
  // These pointers lead into the strings of start.arguments, so that list must stay unchanged
  // while they are in use. The closing null is not in the count passed on, as with argv.
  std::vector<char*> arguments;
  for (std::string& argument : start.arguments) arguments.push_back(argument.data());
  arguments.push_back(nullptr);

  // Options are settled before SDL starts: help, version and usage errors open no window.
  const nopeustesti::Launch launch =
      nopeustesti::prepareLaunch(static_cast<int>(start.arguments.size()), arguments.data(), stdout,
                                 stderr, nopeustesti::kThisBuild, start.from);
  int status = 0;
  if (launch.exit_status) {
    status = *launch.exit_status;
  } else {
    nopeustesti::leaveConsoleForTheWindow(start);
    status = nopeustesti::runWindow(launch);
  }
  nopeustesti::finishOnThisSystem(start);
  return status;
}
