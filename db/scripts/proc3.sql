/* Third procedure script: the shop summary (revenue, orders, services, people
   over a period) and the earnings rule it shares with the salary procedures.
   Every summary list reads the period through the date indexes of the table
   file 004 and reaches the rest through keys.
   The employee list and the salary picker are defined here, not in the main
   script, so that an existing database takes the shared rule with them. */

;------------------------------ PERIOD ---------------------------------
-- A period is whole days, the last one included: [D_BEGIN, D_END) with both
-- bounds at midnight. An empty bound leaves that side open.
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spPeriodBounds (
  DATE_FROM TIMESTAMP,
  DATE_TO   TIMESTAMP)
RETURNS (
  D_BEGIN TIMESTAMP,
  D_END   TIMESTAMP)
AS
DECLARE VARIABLE ORIGIN TIMESTAMP;
BEGIN
  -- DATEDIFF in days counts midnights, so this drops the time of day
  ORIGIN = CAST('2000-01-01' AS TIMESTAMP);
  D_BEGIN = COALESCE(DATEADD(DAY, DATEDIFF(DAY, ORIGIN, DATE_FROM), ORIGIN), CAST('0001-01-01' AS TIMESTAMP));
  D_END = COALESCE(DATEADD(DAY, DATEDIFF(DAY, ORIGIN, DATE_TO) + 1, ORIGIN), CAST('9999-12-31' AS TIMESTAMP));
END^
SET TERM ; ^

COMMIT;

;------------------------------ EARNINGS -------------------------------
/* What the employee of a service line earns by it once its order is executed:
   a service paid out as a percentage (PAYOUT 1, "% зарплаты") earns that share
   of the line's price without VAT; any other kind earns PAYVALUE once per line,
   whatever the quantity. The salary picker, the employee list and the summary
   all read the rule from here; each joins the orders its own way. */
CREATE OR ALTER VIEW LINE_EARNED (ID_ORD, ID_EMPL, EARNED) AS
SELECT OS.ID_ORD, OS.ID_EMPL,
       CASE WHEN S.PAYOUT = 1
            THEN S.PAYVALUE / 100 * S.PRICE * OS.CNT
            ELSE S.PAYVALUE
       END
  FROM ORDSERV OS
  -- "+ 0": a line leads to its service, never a service to all its lines
  JOIN SERV S ON S.ID = OS.ID_SERV + 0;

COMMIT;

;------------------------------ spGetEmployeeDebt -----------------------
-- Earned in executed orders less every salary entry, advances included.
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spGetEmployeeDebt
RETURNS (
  ID        INTEGER,
  EMPL_NAME VARCHAR(128),
  DEBT      FLOAT)
AS
DECLARE VARIABLE EARNED DOUBLE PRECISION;
DECLARE VARIABLE PAID   DOUBLE PRECISION;
BEGIN
  FOR SELECT ID, EMPL_NAME
      FROM EMPLS
      INTO :ID, :EMPL_NAME
  DO
  BEGIN
    EARNED = NULL;
    PAID = NULL;
    SELECT SUM(L.EARNED)
      FROM LINE_EARNED L
      -- "+ 0": start from the employee's lines, not from a whole-index merge
      JOIN ORDERS O ON O.ID = L.ID_ORD + 0
     WHERE L.ID_EMPL = :ID
       AND O.CLOSE_DATE IS NOT NULL
      INTO :EARNED;
    SELECT SUM(SUMM) FROM SALARY WHERE ID_EMPL = :ID INTO :PAID;
    DEBT = COALESCE(EARNED, 0) - COALESCE(PAID, 0);
    SUSPEND;
  END
END^
SET TERM ; ^

COMMIT;

;------------------------------ spEmplsOpen -----------------------------
-- DEBT is what the shop still owes, as in spGetEmployeeDebt. Edit takes it
-- only to keep its inputs in step with the list.
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spEmplsOpen
RETURNS (
  ID                             INTEGER,
  EMPL_NAME                      VARCHAR(128),
  ID_POSIT_LKP_POSITS_F_POS_NAME INTEGER,
  EMPL_FULL_NAME                 VARCHAR(255),
  SYS_CREATE_DATE                TIMESTAMP,
  ADDRESS                        VARCHAR(512),
  PHONES                         VARCHAR(100),
  BIRTH_DATE                     TIMESTAMP,
  START_DATE                     TIMESTAMP,
  FINISH_DATE                    TIMESTAMP,
  ID_ESTAT_LKP_ESTATS_F_NAME     INTEGER,
  DEBT                           FLOAT)
AS
BEGIN
  FOR SELECT E.ID, E.EMPL_NAME, E.ID_POSIT, E.EMPL_FULL_NAME, E.SYS_CREATE_DATE,
             E.ADDRESS, E.PHONES, E.BIRTH_DATE, E.START_DATE, E.FINISH_DATE, E.ID_ESTAT,
             COALESCE((SELECT SUM(L.EARNED)
                         FROM LINE_EARNED L
                         JOIN ORDERS O ON O.ID = L.ID_ORD + 0
                        WHERE L.ID_EMPL = E.ID
                          AND O.CLOSE_DATE IS NOT NULL), 0)
           - COALESCE((SELECT SUM(SA.SUMM)
                         FROM SALARY SA
                        WHERE SA.ID_EMPL = E.ID), 0)
      FROM EMPLS E
      INTO :ID, :EMPL_NAME, :ID_POSIT_LKP_POSITS_F_POS_NAME, :EMPL_FULL_NAME, :SYS_CREATE_DATE,
           :ADDRESS, :PHONES, :BIRTH_DATE, :START_DATE, :FINISH_DATE, :ID_ESTAT_LKP_ESTATS_F_NAME,
           :DEBT
  DO
    SUSPEND;
END^
SET TERM ; ^

COMMIT;

;------------------------------ SUMMARY: REVENUE ------------------------
-- Payments per day: incoming ("Приход", type 1) and outgoing ("Расход", type 2),
-- whether or not they belong to an order. Days without either are left out.
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSummaryRevenueOpen (
  DATE_FROM TIMESTAMP,
  DATE_TO   TIMESTAMP)
RETURNS (
  ID       INTEGER,
  PAY_DATE TIMESTAMP,
  INCOME   DOUBLE PRECISION,
  EXPENSE  DOUBLE PRECISION)
AS
DECLARE VARIABLE D_BEGIN TIMESTAMP;
DECLARE VARIABLE D_END   TIMESTAMP;
BEGIN
  EXECUTE PROCEDURE spPeriodBounds (:DATE_FROM, :DATE_TO) RETURNING_VALUES :D_BEGIN, :D_END;
  ID = 0;
  FOR SELECT DATEADD(DAY, DATEDIFF(DAY, CAST('2000-01-01' AS TIMESTAMP), P.PAYDATE), CAST('2000-01-01' AS TIMESTAMP)),
             COALESCE(SUM(CASE WHEN P.ID_TYPE = 1 THEN P.PAYMENT END), 0),
             COALESCE(SUM(CASE WHEN P.ID_TYPE = 2 THEN P.PAYMENT END), 0)
        FROM PAY P
       WHERE P.PAYDATE >= :D_BEGIN
         AND P.PAYDATE < :D_END
         AND P.ID_TYPE + 0 IN (1, 2)
       GROUP BY 1
       ORDER BY 1
      INTO :PAY_DATE, :INCOME, :EXPENSE
  DO
  BEGIN
    ID = ID + 1;
    SUSPEND;
  END
END^
SET TERM ; ^

COMMIT;

;------------------------------ SUMMARY: ORDERS -------------------------
/* Orders dated (PERF_DATE) in the period, counted by order status (SYS_KIND 1,
   STATUS) and by stage (SYS_KIND 2, MODE); SYS_REF_ID is the status or stage,
   empty for orders without one. Only values that occur are listed. */
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSummaryOrdersOpen (
  DATE_FROM TIMESTAMP,
  DATE_TO   TIMESTAMP)
RETURNS (
  ID         INTEGER,
  SYS_KIND   INTEGER,
  SYS_REF_ID INTEGER,
  NAME       VARCHAR(32),
  CNT        INTEGER)
AS
DECLARE VARIABLE D_BEGIN TIMESTAMP;
DECLARE VARIABLE D_END   TIMESTAMP;
BEGIN
  EXECUTE PROCEDURE spPeriodBounds (:DATE_FROM, :DATE_TO) RETURNING_VALUES :D_BEGIN, :D_END;
  ID = 0;
  SYS_KIND = 1;
  FOR SELECT C.ID_STAT, COALESCE(S.STAT_NAME, 'Не указан'), C.CNT
        FROM (SELECT O.ID_STAT, COUNT(*) AS CNT
                FROM ORDERS O
               WHERE O.PERF_DATE >= :D_BEGIN
                 AND O.PERF_DATE < :D_END
               GROUP BY O.ID_STAT) C
        LEFT JOIN STATUS S ON S.ID = C.ID_STAT
       ORDER BY C.ID_STAT NULLS LAST
      INTO :SYS_REF_ID, :NAME, :CNT
  DO
  BEGIN
    ID = ID + 1;
    SUSPEND;
  END
  SYS_KIND = 2;
  FOR SELECT C.MODE, COALESCE(M.NAME, 'Не указан'), C.CNT
        FROM (SELECT O.MODE, COUNT(*) AS CNT
                FROM ORDERS O
               WHERE O.PERF_DATE >= :D_BEGIN
                 AND O.PERF_DATE < :D_END
               GROUP BY O.MODE) C
        LEFT JOIN MODE M ON M.ID = C.MODE
       ORDER BY C.MODE NULLS LAST
      INTO :SYS_REF_ID, :NAME, :CNT
  DO
  BEGIN
    ID = ID + 1;
    SUSPEND;
  END
END^
SET TERM ; ^

COMMIT;

;------------------------------ SUMMARY: SERVICES -----------------------
/* The ten services that earned most in orders executed (CLOSE_DATE) in the
   period: SUMM is the sum of their lines (price with VAT times quantity), CNT
   the quantity done. Ties go to the larger quantity, then by name, then by key,
   so the list is the same at every reading. */
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSummaryServicesOpen (
  DATE_FROM TIMESTAMP,
  DATE_TO   TIMESTAMP)
RETURNS (
  ID        INTEGER,
  SERV_NAME VARCHAR(128),
  CNT       INTEGER,
  SUMM      DOUBLE PRECISION)
AS
DECLARE VARIABLE D_BEGIN TIMESTAMP;
DECLARE VARIABLE D_END   TIMESTAMP;
BEGIN
  EXECUTE PROCEDURE spPeriodBounds (:DATE_FROM, :DATE_TO) RETURNING_VALUES :D_BEGIN, :D_END;
  FOR SELECT FIRST 10 S.ID, S.SERV_NAME, COALESCE(SUM(OS.CNT), 0), COALESCE(SUM(S.SUMM * OS.CNT), 0)
        FROM ORDERS O
        -- "+ 0": the period's orders lead, not every line there is
        JOIN ORDSERV OS ON OS.ID_ORD = O.ID + 0
        JOIN SERV S ON S.ID = OS.ID_SERV + 0
       WHERE O.CLOSE_DATE >= :D_BEGIN
         AND O.CLOSE_DATE < :D_END
       GROUP BY S.ID, S.SERV_NAME
       ORDER BY 4 DESC, 3 DESC, 2, 1
      INTO :ID, :SERV_NAME, :CNT, :SUMM
  DO
    SUSPEND;
END^
SET TERM ; ^

COMMIT;

;------------------------------ SUMMARY: PEOPLE -------------------------
/* SYS_KIND 1: what each employee earned by orders executed in the period
   (LINE_EARNED), largest first; employees who earned nothing are left out.
   SYS_KIND 2: customers whose orders of the period are not paid in full by its
   end, largest debt first: services less payments of any type, as the payment
   dialog counts them, payments made after the period left out.
   SYS_REF_ID is the employee or the customer. */
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spSummaryPeopleOpen (
  DATE_FROM TIMESTAMP,
  DATE_TO   TIMESTAMP)
RETURNS (
  ID         INTEGER,
  SYS_KIND   INTEGER,
  SYS_REF_ID INTEGER,
  NAME       VARCHAR(128),
  SUMM       DOUBLE PRECISION)
AS
DECLARE VARIABLE D_BEGIN TIMESTAMP;
DECLARE VARIABLE D_END   TIMESTAMP;
BEGIN
  EXECUTE PROCEDURE spPeriodBounds (:DATE_FROM, :DATE_TO) RETURNING_VALUES :D_BEGIN, :D_END;
  ID = 0;
  SYS_KIND = 1;
  FOR SELECT E.ID, E.EMPL_NAME, X.EARNED
        FROM (SELECT L.ID_EMPL, SUM(L.EARNED) AS EARNED
                FROM ORDERS O
                JOIN LINE_EARNED L ON L.ID_ORD = O.ID + 0
               WHERE O.CLOSE_DATE >= :D_BEGIN
                 AND O.CLOSE_DATE < :D_END
               GROUP BY L.ID_EMPL) X
        JOIN EMPLS E ON E.ID = X.ID_EMPL
       WHERE X.EARNED > 0
       ORDER BY X.EARNED DESC, E.EMPL_NAME, E.ID
      INTO :SYS_REF_ID, :NAME, :SUMM
  DO
  BEGIN
    ID = ID + 1;
    SUSPEND;
  END

  SYS_KIND = 2;
  FOR SELECT C.ID, C.CUST_NAME, D.DEBT
        FROM (SELECT X.ID_CUST, SUM(X.AMOUNT) AS DEBT
                FROM (SELECT O.ID_CUST, S.SUMM * OS.CNT AS AMOUNT
                        FROM ORDERS O
                        JOIN ORDSERV OS ON OS.ID_ORD = O.ID + 0
                        JOIN SERV S ON S.ID = OS.ID_SERV + 0
                       WHERE O.PERF_DATE >= :D_BEGIN
                         AND O.PERF_DATE < :D_END
                         AND O.ID_CUST IS NOT NULL
                      UNION ALL
                      SELECT O.ID_CUST, -P.PAYMENT
                        FROM ORDERS O
                        JOIN ORDPAY OP ON OP.ID_ORD = O.ID + 0
                        JOIN PAY P ON P.ID = OP.ID_PAY
                       WHERE O.PERF_DATE >= :D_BEGIN
                         AND O.PERF_DATE < :D_END
                         AND O.ID_CUST IS NOT NULL
                         -- "+ 0": payments are reached through their orders
                         AND (P.PAYDATE + 0 < :D_END OR P.PAYDATE IS NULL)) X
               GROUP BY X.ID_CUST
              -- half a kopeck: what single-precision sums leave of a settled debt
              HAVING SUM(X.AMOUNT) >= 0.005) D
        JOIN CUST C ON C.ID = D.ID_CUST
       ORDER BY D.DEBT DESC, C.CUST_NAME, C.ID
      INTO :SYS_REF_ID, :NAME, :SUMM
  DO
  BEGIN
    ID = ID + 1;
    SUSPEND;
  END
END^
SET TERM ; ^

COMMIT;
