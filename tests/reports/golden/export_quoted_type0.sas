filename in1 'export.txt';

data develop dying;
  infile in1 dsd delimiter = ' ';

  length Page_type $10
    Risk_type $10
    Sex $6
    Cancer_Site $14
    Age_Interval $14
    ;
  input Page_type $
    Risk_type $@;
    if Risk_type = "Developing" then do;
      input Sex $
        Cancer_Site $
        Age_Interval $
        Alive_and_Cancer_Free
        Develop_Cancer_This_Interval
        OCD_This_Interval
        Cum_Prob_Dev_Cancer_From_Birth
        Cum_Prob_Die_Cancer_Free
        Cum_Prob_Dev_or_Die_Cancer_Free
        ;
    output develop;
  end;
  else if Risk_type = "Dying" then do;
      input Sex $
        Cancer_Site $
        Age_Interval $
        Alive_Beginning_Interval
        Die_From_Cancer_This_Interval
        OCD_This_Interval
        Cum_Prob_Die_Cancer_By_End_Int
        Cum_Prob_OCD_By_End_Int
        Cum_Prob_Die_By_End_Int
        ;
    output dying;
  end;
    /*NOTE: skipping over field names*/
    else input;
  label Page_type = "Page type"
    Risk_type = "Risk type"
    Sex = "Sex"
    Cancer_Site = "Cancer Site"
    Age_Interval = "Age Interval"
    Alive_and_Cancer_Free = "Total Alive and Cancer Free At Beginning Of Interval"
    Develop_Cancer_This_Interval = "Number Who Develop Cancer This Interval"
    OCD_This_Interval = "Number Who Die From Other Causes This Interval"
    Cum_Prob_Dev_Cancer_From_Birth = "Cumulative Prob. Of Developing Cancer From Birth"
    Cum_Prob_Die_Cancer_Free = "Cumulative Prob. Of Dying Cancer Free From Birth"
    Cum_Prob_Dev_or_Die_Cancer_Free = "Cumulative Prob. Of Developing Cancer Or Dying Cancer Free From Birth"
    Alive_Beginning_Interval = "Total Alive At Beginning of Interval"
    Die_From_Cancer_This_Interval = "Number Who Die From Cancer This Interval"
    Prob_Die_Cancer_By_End_Int = "Cumulative Prob. Of Dying From Cancer By End Of Interval"
    Cum_Prob_OCD_By_End_Int = "Cumulative Prob. Of Dying From Other Causes By End Of Interval"
    Cum_Prob_Die_By_End_Int = "Cumulative Prob. Of Dying By End Of Interval"
    ;run;