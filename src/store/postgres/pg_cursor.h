#pragma once

// Reading many rows without holding them all: a cursor inside the open transaction, fetched in
// batches.

#include <functional>
#include <string_view>

#include "platform/status.h"
#include "store/postgres/pg_connection.h"

namespace keppora::pg {

// Runs the query through a cursor in the transaction the connection has open, handing each batch
// of at most `batch` rows to `take`, in order, until the rows end or `take` fails. Each fetch is
// a statement of its own, so none waits long however many rows there are.
[[nodiscard]] Status ForEachBatch(Connection& connection, std::string_view sql,
                                  const Parameters& parameters, int batch,
                                  const std::function<Status(const Rows&)>& take);

}  // namespace keppora::pg
