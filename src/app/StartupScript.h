#pragma once

#include <QString>

// Starts the site's start-up program "registwhitelist" from folder, detached and unwatched.
// Returns true when it was started; a missing program changes nothing.
bool StartStartupScript(const QString& folder);
