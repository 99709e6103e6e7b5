# Reads the publisher host names (one setting, shared with the page's own
# policy meta element: web/vite.config.ts reads the same file) into
# `publisher_hosts`, separated by spaces, the "www." form first.
set(publisher_hosts_file ${CMAKE_SOURCE_DIR}/src/host/publisher_hosts.json)
file(READ ${publisher_hosts_file} publisher_hosts_json)
string(JSON publisher_host_count LENGTH "${publisher_hosts_json}")
math(EXPR publisher_host_last "${publisher_host_count} - 1")
set(publisher_hosts "")
foreach(index RANGE ${publisher_host_last})
  string(JSON host GET "${publisher_hosts_json}" ${index})
  string(APPEND publisher_hosts " ${host}")
endforeach()
string(STRIP "${publisher_hosts}" publisher_hosts)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${publisher_hosts_file})
