-- wrk posts the console's login request, again and again, on keep-alive
-- connections: the load for scripts/bench_record_serve.sh.
wrk.method = "POST"
wrk.path = "/xmlrq"
wrk.headers["Content-Type"] = "text/xml"
wrk.headers["Connection"] = "keep-alive"
wrk.body = '<?xml version="1.0" encoding="UTF-8"?>\r\n' ..
  '<request id="G1000" origin="gui" destination="device" command="add" category="login"' ..
  ' time="Thu Mar 05 09:07:03 EDT 2026" protocol-version="5.0" platform-name="KYR-1000"' ..
  ' type="push">\r\n' ..
  '  <user name="Admin" password="se cret" authentication="embedded" />\r\n' ..
  '</request>\r\n\r\n'
