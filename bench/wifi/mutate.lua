-- Each request creates one consultation with a fresh operation id.
local counter = 0
local threads = 0

function setup(thread)
  threads = threads + 1
  thread:set("prefix", "t" .. threads)
end

function request()
  counter = counter + 1
  local id = prefix .. "-" .. counter
  local body = '{"op_uuid":"op-' .. id .. '","type":"upsert","table":"consultations",' ..
    '"record":{"id":"bench-' .. id .. '","patient":"Patient ' .. id .. '","motif":"Fièvre"}}'
  return wrk.format("POST", "/api/wifi/mutate", nil, body)
end
