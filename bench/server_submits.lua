-- wrk's requests for the score server's submit figure: each request a different honest daily game, from the file
-- of JSON bodies that bench/server_bench.py writes (one a line), taken in turn by each of wrk's threads.
local bodies = {}
local next_body = 1
local threads = 0

function setup(thread)
  thread:set("id", threads)
  threads = threads + 1
end

-- Thread k of n sends the games k, k + n, k + 2n, ...: no game twice while the file lasts.
function init(args)
  local file = assert(io.open(args[1], "r"))
  for line in file:lines() do bodies[#bodies + 1] = line end
  file:close()
  step = tonumber(args[2] or "1")
  next_body = 1 + id
end

function request()
  local body = bodies[next_body]
  next_body = (next_body + step - 1) % #bodies + 1
  return wrk.format("POST", "/api/v1/scores", { ["Content-Type"] = "application/json" }, body)
end

function done(summary, latency, requests)
  io.write(string.format("wrk-summary %d %d %d %d\n", summary.requests, summary.duration,
                         summary.errors.status, summary.errors.connect + summary.errors.read + summary.errors.write +
                         summary.errors.timeout))
end
