/* Payments against orders. A payment belongs to its order through ORDPAY;
   PAY.ID_ORD is left empty. The payment's type never changes a sum. */

;------------------------------ spOrdPayAdd -----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdPayAdd (
  ID_ORD INTEGER,
  ID_PAY INTEGER)
RETURNS (
  ID INTEGER)
AS
BEGIN
  SELECT FIRST 1 ID FROM ORDPAY
   WHERE ID_ORD = :ID_ORD AND ID_PAY = :ID_PAY
   ORDER BY ID
    INTO :ID;
  IF (ID IS NULL) THEN
    INSERT INTO ORDPAY (ID, ID_ORD, ID_PAY) VALUES (NULL, :ID_ORD, :ID_PAY)
    RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spOrdPayOpen ----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdPayOpen (
  ID_ORDER INTEGER)
RETURNS (
  ID          INTEGER,
  PAYNUM      VARCHAR(32),
  PAYDATE     TIMESTAMP,
  DOCUMENT    VARCHAR(128),
  DEBT        FLOAT,
  PAYMENT     FLOAT,
  DEBTBALANCE FLOAT,
  COMMENT     VARCHAR(1024))
AS
BEGIN
  FOR SELECT P.ID, P.PAYNUM, P.PAYDATE, P.DOCUMENT,
             P.DEBT, P.PAYMENT, P.DEBTBALANCE, P.COMMENT
      FROM ORDPAY OP
      JOIN PAY P ON P.ID = OP.ID_PAY
      WHERE OP.ID_ORD = :ID_ORDER
      INTO :ID, :PAYNUM, :PAYDATE, :DOCUMENT,
           :DEBT, :PAYMENT, :DEBTBALANCE, :COMMENT
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spOrdPayDel -----------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spOrdPayDel (
  ID INTEGER)
AS
BEGIN
  -- the key is the payment's: it goes together with its links
  DELETE FROM ORDPAY WHERE ID_PAY = :ID;
  DELETE FROM PAY WHERE ID = :ID;
END^
SET TERM ; ^

COMMIT;

;------------------------------ spPaymentsOpen --------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spPaymentsOpen
RETURNS (
  ID                            INTEGER,
  PAYNUM                        VARCHAR(32),
  PAYDATE                       TIMESTAMP,
  ID_ORD_LKP_ORDERS_F_ORDER_NUM INTEGER,
  ID_TYPE                       INTEGER,
  DOCUMENT                      VARCHAR(128),
  DEBT                          FLOAT,
  PAYMENT                       FLOAT,
  DEBTBALANCE                   FLOAT,
  COMMENT                       VARCHAR(1024))
AS
BEGIN
  -- one row per link; a payment without an order is not listed
  FOR SELECT P.ID, P.PAYNUM, P.PAYDATE, OP.ID_ORD, P.ID_TYPE, P.DOCUMENT,
             P.DEBT, P.PAYMENT, P.DEBTBALANCE, P.COMMENT
      FROM PAY P
      JOIN ORDPAY OP ON OP.ID_PAY = P.ID
      INTO :ID, :PAYNUM, :PAYDATE, :ID_ORD_LKP_ORDERS_F_ORDER_NUM, :ID_TYPE, :DOCUMENT,
           :DEBT, :PAYMENT, :DEBTBALANCE, :COMMENT
  DO
    SUSPEND;
END^
SET TERM ; ^

;------------------------------ spPaymentsEdit --------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spPaymentsEdit (
  OLD_ID      INTEGER,
  PAYNUM      VARCHAR(32),
  PAYDATE     TIMESTAMP,
  ID_TYPE     INTEGER,
  DOCUMENT    VARCHAR(128),
  DEBT        FLOAT,
  PAYMENT     FLOAT,
  DEBTBALANCE FLOAT,
  COMMENT     VARCHAR(1024))
RETURNS (
  ID INTEGER)
AS
BEGIN
  -- the payment's link to its order is not touched here
  UPDATE OR INSERT INTO PAY (ID, PAYNUM, PAYDATE, ID_TYPE, DOCUMENT,
                             DEBT, PAYMENT, DEBTBALANCE, COMMENT)
  VALUES (:OLD_ID, :PAYNUM, :PAYDATE, :ID_TYPE, :DOCUMENT,
          :DEBT, :PAYMENT, :DEBTBALANCE, :COMMENT)
  MATCHING (ID)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spPaymentsEmpty -------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spPaymentsEmpty
RETURNS (
  ID INTEGER)
AS
BEGIN
  INSERT INTO PAY (ID) VALUES (NULL)
  RETURNING ID INTO :ID;
END^
SET TERM ; ^

;------------------------------ spPaymentsDel ---------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spPaymentsDel (
  ID INTEGER)
AS
BEGIN
  DELETE FROM ORDPAY WHERE ID_PAY = :ID;
  DELETE FROM PAY WHERE ID = :ID;
END^
SET TERM ; ^

;------------------------------ spPaymentsDialog ------------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spPaymentsDialog (
  ID_ORD INTEGER)
RETURNS (
  ID          INTEGER,
  PAYNUM      VARCHAR(32),
  PAYDATE     TIMESTAMP,
  ID_TYPE     INTEGER,
  DOCUMENT    VARCHAR(128),
  DEBT        FLOAT,
  PAYMENT     FLOAT,
  DEBTBALANCE FLOAT,
  COMMENT     VARCHAR(1024))
AS
DECLARE VARIABLE TOTAL DOUBLE PRECISION;
DECLARE VARIABLE PAID  DOUBLE PRECISION;
DECLARE VARIABLE LINK  INTEGER;
BEGIN
  /* Creates the payment at once, linked to its order, and offers the order's
     current debt. The debt is stored only when the dialog is accepted. */
  SELECT SUM(S.SUMM * OS.CNT)
    FROM ORDSERV OS
    JOIN SERV S ON S.ID = OS.ID_SERV + 0   -- lines first, see spOrdServOpen
   WHERE OS.ID_ORD = :ID_ORD
    INTO :TOTAL;

  SELECT SUM(P.PAYMENT)
    FROM ORDPAY OP
    JOIN PAY P ON P.ID = OP.ID_PAY
   WHERE OP.ID_ORD = :ID_ORD
    INTO :PAID;

  INSERT INTO PAY (ID) VALUES (NULL)
  RETURNING ID INTO :ID;
  EXECUTE PROCEDURE spOrdPayAdd (:ID_ORD, :ID) RETURNING_VALUES :LINK;

  SELECT PAYNUM, PAYDATE, ID_TYPE, DOCUMENT, PAYMENT, DEBTBALANCE, COMMENT
    FROM PAY WHERE ID = :ID
    INTO :PAYNUM, :PAYDATE, :ID_TYPE, :DOCUMENT, :PAYMENT, :DEBTBALANCE, :COMMENT;
  DEBT = COALESCE(TOTAL, 0) - COALESCE(PAID, 0);
  SUSPEND;
END^
SET TERM ; ^

;------------------------------ spGetCountNumPayments -------------------
SET TERM ^ ;
CREATE OR ALTER PROCEDURE spGetCountNumPayments (
  PREFIX VARCHAR(10))
RETURNS (
  CNT INTEGER)
AS
BEGIN
  -- the next payment number follows the highest key, whatever the prefix
  SELECT MAX(ID) FROM PAY INTO :CNT;
  SUSPEND;
END^
SET TERM ; ^

COMMIT;
