#pragma once
// What the reliability scripts (scripts/fault-matrix.py, scripts/soak.py) see of a
// running terminal and how they play the operator, switched on by the environment;
// without these variables nothing of it runs.
//
//   TERVEL_TEST_INPUT=1       read commands from standard input, one per line:
//                               queue ADDR HEX...   queue a setting as a screen does
//                                                   (ADDR: command item address)
//                               state               print a state line now
//                               pref NAME VALUE     save a preference as its dialog does
//                               language INDEX      switch the language (its choice file)
//                               export-history      the history's copy to the stick
//                               copy-log            the long-term log's copy to the stick
//                               modal               the message box in front, if any
//                               freeze SECONDS      block the user-interface thread
//                                                   (the link keeps its pace)
//                               open ID             open the dialog of that template
//                                                   id over the main window
//                               press ID            touch the button of that control
//                                                   id in the dialog in front
//   TERVEL_REPORT_STATE=MS    print a state line every MS milliseconds
//
// On standard output, each line flushed:
//   state mono=MS link=up|lost pending=N lag-ms=L lag-max-ms=M monitor-dropped=D
//   link lost mono=MS | link restored mono=MS   when the screens start or stop
//                                               showing the lost connection
//   ok | error WHY                              answers to commands
//   frozen mono=MS, then thawed mono=MS         around a freeze
// lag-ms is how long the latest posted event waited in the user-interface thread's
// queue, lag-max-ms the longest since the previous state line (sampled every 100 ms).
class QObject;

namespace shell {

class Ticks;

void installTestHooks(QObject* parent, Ticks& ticks);

} // namespace shell
