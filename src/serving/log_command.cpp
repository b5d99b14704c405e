// A session's `log FILE` / `log off`: the position log, as --log-csv starts it.
#include "serving/commands.h"

namespace kvt::cli {

int Commands::positionLog()
{
    PositionLog& log = s_.c.positionLog;
    if (o_->logFile == "off") {
        log.stop();
        s_.out.value("log", std::string("off"), "log: off");
        return 0;
    }
    std::string why;
    if (!log.start(o_->logFile, why)) return fail(why);
    s_.out.value("log", o_->logFile, "log: " + o_->logFile);
    return 0;
}

}  // namespace kvt::cli
