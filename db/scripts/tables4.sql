/* Indexes on the dates a period is read by: the summary's payments per day,
   orders by their date and executed orders. */

CREATE INDEX ORDERS_PERF_DATE ON ORDERS (PERF_DATE);
CREATE INDEX ORDERS_CLOSE_DATE ON ORDERS (CLOSE_DATE);
CREATE INDEX PAY_PAYDATE ON PAY (PAYDATE);

COMMIT;
